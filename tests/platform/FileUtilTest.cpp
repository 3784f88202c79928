/*
 * Checks the file helpers against real files in a temporary folder: existence and size, copy, move
 * and rename with their overwrite rules, listing by mask, and whole-file writes that keep the
 * mode. It also covers folder creation, path-string functions and SameFile. Failing calls raise
 * EInOutError, or EFOpenError for a missing source, and the messages name the path at fault. Each
 * test works in its own TTempDir.
 */
#include "platform/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/TestUtil.h"
#include "platform/Errors.h"

namespace tabulon {
namespace {

using test::TTempDir;

TEST(FileUtil, ExistsSizeAndWriteTime) {
  TTempDir dir;
  std::string f = dir.Write("a.csv", "12345");
  EXPECT_TRUE(FileExists(f));
  EXPECT_FALSE(FileExists(dir.Path()));  // a folder is not a file
  EXPECT_TRUE(DirectoryExists(dir.Path()));
  // Size is in bytes: five for the five characters written.
  EXPECT_EQ(FileSize(f), 5u);
  EXPECT_GT(FileLastWriteTime(f), 0);
  // A missing file throws rather than giving a size of 0.
  EXPECT_THROW(FileSize(dir.File("missing")), EInOutError);
}

TEST(FileUtil, CopyMoveRenameDelete) {
  TTempDir dir;
  std::string a = dir.Write("a.txt", "alpha");
  std::string b = dir.File("b.txt");
  // With no overwrite flag the copy still goes ahead, since b does not exist yet.
  CopyFileTo(a, b);
  EXPECT_EQ(test::ReadAll(b), "alpha");
  dir.Write("a.txt", "beta");
  // With overwrite false, an existing target is refused.
  EXPECT_THROW(CopyFileTo(a, b, false), EInOutError);
  EXPECT_EQ(test::ReadAll(b), "alpha");  // refused copy leaves the target alone
  CopyFileTo(a, b, true);
  EXPECT_EQ(test::ReadAll(b), "beta");

  std::string c = dir.File("c.txt");
  MoveFileTo(b, c);
  EXPECT_FALSE(FileExists(b));
  EXPECT_EQ(test::ReadAll(c), "beta");
  // Like a copy without overwrite, a move or rename refuses a target that exists.
  EXPECT_THROW(MoveFileTo(a, c), EInOutError);  // target exists, no overwrite
  EXPECT_THROW(RenameFile(a, c), EInOutError);
  RenameFile(a, dir.File("d.txt"));
  EXPECT_TRUE(FileExists(dir.File("d.txt")));
  EXPECT_TRUE(DeleteFileAt(c));
  // Deleting an absent file returns false instead of throwing.
  EXPECT_FALSE(DeleteFileAt(c));
}

TEST(FileUtil, CopyOfMissingFileNamesIt) {
  TTempDir dir;
  try {
    CopyFileTo(dir.File("nope.csv"), dir.File("x.csv"));
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("nope.csv"), std::string::npos);
  }
  // The failed copy leaves no empty target behind.
  EXPECT_FALSE(FileExists(dir.File("x.csv")));
}

TEST(FileUtil, ListFilesByMaskIgnoresCaseAndFolders) {
  TTempDir dir;
  for (const char* n : {"b.csv", "A.CSV", "c.txt", "d.csv.bak", "e.tsv"}) dir.Write(n, "x");
  ::mkdir(dir.File("sub.csv").c_str(), 0700);
  // The sub.csv folder is skipped even though it matches, and case is ignored. d.csv.bak is left
  // out because the mask must cover the whole name.
  EXPECT_EQ(ListFiles(dir.Path(), "*.csv"), (std::vector<std::string>{"A.CSV", "b.csv"}));
  // A semicolon separates masks, and a file matching any of them is listed.
  EXPECT_EQ(ListFiles(dir.Path(), "*.csv;*.tsv"), (std::vector<std::string>{"A.CSV", "b.csv", "e.tsv"}));
  EXPECT_EQ(ListFiles(dir.Path(), "?.txt"), (std::vector<std::string>{"c.txt"}));
  // All five files match, since "*.*" also matches names without a dot, as the mask cases show.
  EXPECT_EQ(ListFiles(dir.Path(), "*.*").size(), 5u);
  EXPECT_EQ(ListFolders(dir.Path()), (std::vector<std::string>{"sub.csv"}));
  // A missing folder throws rather than listing nothing.
  EXPECT_THROW(ListFiles(dir.File("missing"), "*"), EInOutError);
}

TEST(FileUtil, MaskMatching) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"data.csv", "*.csv", true},   {"data.csv", "d*a.c?v", true}, {"data.csv", "*.txt", false},
      {"data", "*.*", true},         {"\xC3\xA4.csv", "?.csv", true},  // "?" is one character, not one byte
      {"abc", "a*b*c", true},        {"abx", "a*b*c", false},          {"x.CSV", "*.csv", true},
  };
  // A star may match nothing or a run of characters, and letters compare without case.
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(FileUtil, WriteFileBytesReplacesWholeAndKeepsMode) {
  TTempDir dir;
  std::string f = dir.File("x.ini");
  WriteFileBytes(f, "one", 0600);
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // Only the permission bits are compared; 0600 was asked for when the file was made.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  WriteFileBytes(f, "two");
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // A second write without a mode keeps the mode the file already has.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadAll(f), "two");
  // Missing folders are not created.
  EXPECT_THROW(WriteFileBytes(dir.File("no/such/folder.ini"), "x"), EInOutError);
}

TEST(FileUtil, ForceDirectoriesReportsTheFolder) {
  TTempDir dir;
  // A trailing slash is accepted, and every missing level is made.
  ForceDirectories(dir.File("a/b/c/"));
  EXPECT_TRUE(DirectoryExists(dir.File("a/b/c")));
  std::string blocker = dir.Write("file", "x");
  try {
    ForceDirectories(blocker + "/sub");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    // The message names the path under the blocking file.
    EXPECT_EQ(std::string(e.what()), "Cannot create \"" + blocker + "/sub\"");
  }
}

TEST(FileUtil, PathPieces) {
  EXPECT_EQ(ExtractFileName("/a/b/c.ldr"), "c.ldr");
  EXPECT_EQ(ExtractFileName("C:\\data\\x.csv"), "x.csv");  // a typed backslash still separates
  EXPECT_EQ(ExtractFilePath("/a/b/c.ldr"), "/a/b/");
  // Only a dot in the last path piece starts an extension, and only the last such dot counts.
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/c.tar.gz"), ".gz");
  EXPECT_EQ(ChangeFileExt("/a/c.csv", ".bak"), "/a/c.bak");
  // With no extension, the new one is appended.
  EXPECT_EQ(ChangeFileExt("/a.d/c", ".txt"), "/a.d/c.txt");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  // All trailing slashes are removed, but the root stays.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
}

// Two spellings of one file must be found the same, whether or not it exists yet.
TEST(FileUtil, SameFileComparesRealPaths) {
  // Sets up a link to the folder, a link to the file, a hard link and a real sub folder, so each
  // case reaches the same name by another route.
  TTempDir dir;
  std::string data = dir.Write("data.csv", "a\n");
  ASSERT_EQ(::symlink(dir.Path().c_str(), dir.File("alias").c_str()), 0);
  ASSERT_EQ(::symlink(data.c_str(), dir.File("link.csv").c_str()), 0);
  ASSERT_EQ(::link(data.c_str(), dir.File("hard.csv").c_str()), 0);
  ::mkdir(dir.File("sub").c_str(), 0755);
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {data, dir.File("link.csv"), true},
      {data, dir.File("hard.csv"), true},
      {data, dir.File("sub/../data.csv"), true},
      {data, dir.File("alias/data.csv"), true},
      {dir.File("new.log"), dir.File("alias/new.log"), true},          // neither exists
      {dir.File("new.log"), dir.File("alias/sub/../new.log"), true},
      {dir.File("x/y/new.log"), dir.File("alias/x/y/new.log"), true},  // missing folders too
      {data, dir.File("new.log"), false},
      {data, dir.File("sub/data.csv"), false},
      {data, "", false},
  };
  // A hard link counts as the same file, so existing files are matched by more than their path
  // text. Names that do not exist yet match when links and ".." lead to one place, even under
  // missing folders. An empty name matches nothing.
  for (const auto& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
  std::string cwd = CurrentDirectory();
  // Relative names resolve against the current folder, so the test changes into the temp folder
  // and changes back afterwards.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  EXPECT_TRUE(SameFile("data.csv", data));
  // Even ./later.log, which does not exist, resolves to the same place as the path through the
  // alias.
  EXPECT_TRUE(SameFile("./later.log", dir.File("alias/later.log")));
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

}  // namespace
}  // namespace tabulon
