// Folder choice, the many-items source set and the many-to-one item map.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TestUtil.h"
#include "platform/Errors.h"
#include "log/DebugHelper.h"
#include "platform/FileUtil.h"
#include "session/ItemMapOptions.h"
#include "textsource/FolderChoiceOptions.h"
#include "textsource/TxtSourceOptions.h"

namespace tabulon {
namespace {

using test::TTempDir;

// Ext=txt gives the filter *.txt, Ext=all or no key gives *.*, and a Filter key wins over Ext.
// Counts come from the two files in "in".
TEST(FolderChoiceOptions, LoadReadsExtFallbackAndScans) {
  TTempDir dir;
  ::mkdir(dir.File("in").c_str(), 0700);
  dir.Write("in/a.txt", "x\n");
  dir.Write("in/b.csv", "y\n");
  struct Case {
    const char* keys;
    const char* filter;
    size_t count;
  } cases[] = {{"Ext=txt\n", "*.txt", 1}, {"Ext=all\n", "*.*", 2}, {"", "*.*", 2}, {"Filter=*.csv\nExt=txt\n", "*.csv", 1}};
  for (const auto& c : cases) {
    TFolderChoiceOptions f;
    // Loading also scans DataFolder, so ItemCount is right without a Refresh.
    f.LoadFromFile(dir.Write("s.ldm", "[Load]\nDataFolder=" + dir.File("in") + "\n" + c.keys), "Load");
    EXPECT_EQ(f.Filter, c.filter) << c.keys;
    EXPECT_EQ(f.ItemCount(), c.count) << c.keys;
  }
}

// Item names are relative to DataFolder with forward slashes, and the table name is the item name
// without its extension. FullPath accepts a leading slash, RelativeName returns paths outside the
// folder unchanged, and IndexOfItem gives -1 for a name not scanned.
TEST(FolderChoiceOptions, NamesPathsAndTableNames) {
  TTempDir dir;
  ::mkdir(dir.File("sub").c_str(), 0700);
  dir.Write("x.csv", "1\n");
  dir.Write("sub/y.csv", "2\n");
  TFolderChoiceOptions f;
  f.DataFolder = dir.Path();
  f.Filter = "*.csv";
  f.Recursive = true;
  // Fields set directly take effect only after Refresh rescans.
  f.Refresh();
  EXPECT_EQ(f.ItemNames(), (std::vector<std::string>{"x.csv", "sub/y.csv"}));
  EXPECT_EQ(f.ItemTableName(dir.File("sub/y.csv")), "sub/y");
  EXPECT_EQ(f.FullPath("sub/y.csv"), dir.File("sub/y.csv"));
  EXPECT_EQ(f.FullPath("/sub/y.csv"), dir.File("sub/y.csv"));
  EXPECT_EQ(f.IndexOfItem("sub/y.csv"), 1);
  EXPECT_EQ(f.IndexOfItem("z.csv"), -1);
  EXPECT_EQ(f.RelativeName("/elsewhere/z.csv"), "/elsewhere/z.csv");
  EXPECT_EQ(f.FirstItemPath(), dir.File("x.csv"));
}

// Booleans are written as 0 or 1 in a fixed key order. FileNameAsColumn is not written, so the
// reloaded copy has it false, and SameAs still reports the two as equal.
TEST(FolderChoiceOptions, SaveWritesFiveKeysInOrder) {
  TTempDir dir;
  TFolderChoiceOptions f;
  f.DataFolder = "/in";
  f.Filter = "*.csv";
  f.MoveFiles = true;
  f.MoveToFolder = "/done";
  f.FileNameAsColumn = true;  // not stored
  f.SaveToFile(dir.File("s.ldm"), "Load");
  EXPECT_EQ(test::ReadAll(dir.File("s.ldm")),
            "[Load]\nDataFolder=/in\nRecursive=0\nFilter=*.csv\nMoveFiles=1\nMoveToFolder=/done\n");
  TFolderChoiceOptions g;
  g.LoadFromFile(dir.File("s.ldm"), "Load");
  EXPECT_TRUE(g.SameAs(f));
  EXPECT_FALSE(g.FileNameAsColumn);
}

// Moves go in list order, so a and b are moved before c fails. c's target already exists, so c
// stays in place, the target keeps its content, and the error names both paths.
TEST(FolderChoiceOptions, AfterConvertMovesAndAFailedMoveLeavesTheFile) {
  TTempDir dir;
  ::mkdir(dir.File("done").c_str(), 0700);
  std::string a = dir.Write("a.csv", "1"), b = dir.Write("b.csv", "2"), c = dir.Write("c.csv", "3");
  dir.Write("done/c.csv", "already there");
  TFolderChoiceOptions f;
  f.MoveFiles = true;
  f.MoveToFolder = dir.File("done");
  // The log is cleared so the search below finds only lines from this conversion.
  TDebugHelper::ClearLog();
  try {
    f.AfterConvert({a, b, c});
    ADD_FAILURE() << "a failed move was not reported";
  } catch (const EError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Can not move file " + c + " to " + dir.File("done/c.csv") + ": ", 0), 0u)
        << e.what();
  }
  EXPECT_TRUE(FileExists(dir.File("done/a.csv")));
  EXPECT_TRUE(FileExists(dir.File("done/b.csv")));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(FileExists(c));  // the target existed: the file stays
  EXPECT_EQ(test::ReadAll(dir.File("done/c.csv")), "already there");
  EXPECT_NE(TDebugHelper::GetLog().find("Move file " + a + " to " + dir.File("done/a.csv")), std::string::npos);
  // A target folder that does not exist is created, including its missing parent.
  f.MoveToFolder = dir.File("missing/deeper");
  f.AfterConvert({c});  // a missing folder is made
  EXPECT_TRUE(FileExists(dir.File("missing/deeper/c.csv")));
}

// The first non-empty file matched, b.csv, becomes the source and its column names are read.
// SelectItem(2) points the same options at c.csv and reloads its two sample rows.
TEST(NItemSourceSetOptions, LoadsPointsAtTheFirstFileAndSelectsItems) {
  TTempDir dir;
  ::mkdir(dir.File("in").c_str(), 0700);
  dir.Write("in/a.csv", "");  // empty: not the first file
  dir.Write("in/b.csv", "id,name\n1,Ann\n");
  dir.Write("in/c.csv", "id,name\n2,Bob\n3,Cy\n");
  TNItemSourceSetOptions set("Txt", kSetTypeNTo1, std::make_unique<TTxtSourceOptions>(),
                             std::make_unique<TFolderChoiceOptions>());
  set.LoadFromFile(dir.Write("s.ldm", "[Load]\nDataFolder=" + dir.File("in") +
                                          "\nFilter=*.csv\nSourceHeader=-1\nSourceDelimiter=,\n"),
                   "Load");
  EXPECT_EQ(set.ItemCount(), 3u);
  // A reference is kept, and the checks after SelectItem read it, so SelectItem changes these
  // options in place.
  TSourceOptions& src = set.SourceOptions();
  EXPECT_EQ(src.SetType, kSetTypeNTo1);
  EXPECT_EQ(src.SourceName(), dir.File("in/b.csv"));
  EXPECT_EQ(src.SourceColumnNames, (std::vector<std::string>{"id", "name"}));
  set.SelectItem(2);
  EXPECT_EQ(src.SourceName(), dir.File("in/c.csv"));
  EXPECT_EQ(src.SampleRows.size(), 2u);
  EXPECT_EQ(set.Location(), dir.File("in"));
}

// A folder session that finds nothing to read fails to load, saying which key,
// folder or filter is the cause.
TEST(NItemSourceSetOptions, AFolderWithoutAFileToReadFailsNamingTheCause) {
  // One case per cause: every matched file empty (b.txt is not matched, so the count is 1), the
  // folder missing, the folder being a file, no DataFolder key, and nothing matched, which with
  // Recursive names the subfolders. Messages are compared whole.
  TTempDir dir;
  ::mkdir(dir.File("in").c_str(), 0700);
  ::mkdir(dir.File("none").c_str(), 0700);
  dir.Write("in/a.csv", "");
  dir.Write("in/b.txt", "v\n1\n");
  std::string file = dir.Write("plain", "x");
  struct Case {
    std::string keys;
    std::string message;
  } cases[] = {
      {"DataFolder=" + dir.File("in") + "\nFilter=*.csv\n",
       "Every file of the source folder \"" + dir.File("in") + "\" that the filter \"*.csv\" matches is empty (1 file)."},
      {"DataFolder=" + dir.File("nope") + "\nFilter=*.csv\n",
       "The source folder \"" + dir.File("nope") + "\" (\"DataFolder\") does not exist."},
      {"DataFolder=" + file + "\nFilter=*.csv\n",
       "The source folder \"" + file + "\" (\"DataFolder\") is a file, not a folder."},
      {"Filter=*.csv\n", "The session names no source folder: \"DataFolder\" is empty or missing."},
      {"DataFolder=" + dir.File("none") + "\nFilter=*.tsv\nRecursive=1\n",
       "No file of the source folder \"" + dir.File("none") + "\" or its subfolders matches the filter \"*.tsv\" "
       "(\"Filter\")."},
  };
  for (const auto& c : cases) {
    TNItemSourceSetOptions set("Txt", kSetTypeNTo1, std::make_unique<TTxtSourceOptions>(),
                               std::make_unique<TFolderChoiceOptions>());
    try {
      set.LoadFromFile(dir.Write("s.ldm", "[Load]\n" + c.keys), "Load");
      ADD_FAILURE() << "no error for " << c.keys;
    } catch (const EError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A destination whose storage and writers do nothing, so the map test sees only the flags that
// SelectItem sets.
class TFlagsDest : public TDestOptions {
 public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  void CreateWriters() override {}
  void SetupWriter() override {}
  std::string DestDescription() const override { return "DB: x, Table: t"; }
  std::string DestShortName() const override { return "t"; }
  void AddAllFields() override {}
};

// Across three items, SharedTarget holds for each, FirstItem only for index 0, and LastItem only
// for index 2.
TEST(NTo1ItemMapOptions, SelectItemSetsTheTargetFlags) {
  TTempDir dir;
  ::mkdir(dir.File("in").c_str(), 0700);
  for (const char* n : {"a.csv", "b.csv", "c.csv"}) dir.Write(std::string("in/") + n, "v\n1\n");
  TNItemSourceSetOptions set("Txt", kSetTypeNTo1, std::make_unique<TTxtSourceOptions>(),
                             std::make_unique<TFolderChoiceOptions>());
  set.LoadFromFile(dir.Write("s.ldm", "[Load]\nDataFolder=" + dir.File("in") + "\nFilter=*.csv\n"), "Load");
  T1ItemDestSetOptions dest(std::make_unique<TFlagsDest>());
  TNTo1ItemMapOptions map;
  map.SetSourceSet(&set);
  map.SetDestSet(&dest);
  EXPECT_EQ(map.ItemCount(), 3u);
  struct Case {
    size_t index;
    bool first, last;
  } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}};
  for (const auto& c : cases) {
    map.SelectItem(c.index);
    EXPECT_TRUE(dest.DestOptions().SharedTarget);
    EXPECT_EQ(dest.DestOptions().FirstItem, c.first) << c.index;
    EXPECT_EQ(dest.DestOptions().LastItem, c.last) << c.index;
  }
}

}  // namespace
}  // namespace tabulon

namespace tabulon {
namespace {

// With no DataFolder, Refresh leaves no items even with *.* and Recursive set.
TEST(FolderChoiceOptions, NoFolderScansNothing) {
  TFolderChoiceOptions f;
  f.Filter = "*.*";
  f.Recursive = true;
  f.Refresh();
  EXPECT_EQ(f.ItemCount(), 0u);
}

}  // namespace
}  // namespace tabulon
