// Sessions built by the factory for their shape: records, save and load,
// comparison, blank and changed, and the per-item preparation.
#include "session/ConvertSession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/GranarySessionObjectFactory.h"
#include "common/TestUtil.h"
#include "platform/Errors.h"
#include "platform/MyIniFile.h"
#include "textsource/TxtSourceOptions.h"

namespace tabulon {

// A target record that keeps its table name in the session file, standing in for
// the database target.
class TTestDestOptions : public TDestOptions {
 public:
  std::string Table;
  // The table is kept under the key DestTable in the section the session passes in.
  void SaveToFile(const std::string& f, const std::string& s) override { TMyIniFile(f).WriteString(s, "DestTable", Table); }
  void LoadFromFile(const std::string& f, const std::string& s) override { Table = TMyIniFile(f).ReadString(s, "DestTable", ""); }
  // Two records are the same only when the other one is also a TTestDestOptions with the same
  // table and the base comparison agrees.
  bool SameAs(const TDataConvertModel& o) const override {
    auto* d = dynamic_cast<const TTestDestOptions*>(&o);
    return d && d->Table == Table && TDestOptions::SameAs(o);
  }
  void CreateWriters() override {}
  void SetupWriter() override {}
  // An empty table gives an empty description; the tests below expect "DB: test, Table: people"
  // once a table is set.
  std::string DestDescription() const override { return Table.empty() ? "" : "DB: test, Table: " + Table; }
  std::string DestShortName() const override { return Table; }
  void AddAllFields() override {}
};

// This product's registrations plus a test target kind.
class TTestFactory : public TGranarySessionObjectFactory {
 public:
  // The base registrations come first. Then .tst maps to the one-file type and .tsm to the folder
  // type; LoadSession falls back on these when a file names no ConvertType.
  void RegisterFileExtensions() override {
    TGranarySessionObjectFactory::RegisterFileExtensions();
    RegisterFileExtension(".tst", "TxtToTestTable");
    RegisterFileExtension(".tsm", "TxtSetToTestTable");
  }
  void RegisterSessionFileSettings() override {
    TGranarySessionObjectFactory::RegisterSessionFileSettings();
    RegisterSessionFileSetting("TxtToTestTable", {"TestSessionList", "Test(*.tst)|*.tst", "tst", "Load"});
    RegisterSessionFileSetting("TxtSetToTestTable", {"TestFolderList", "Tests(*.tsm)|*.tsm", "tsm", "Load"});
  }
  void RegisterTypeClasses() override {
    TGranarySessionObjectFactory::RegisterTypeClasses();
    // "TestTable" is the destination part of the convert type names the tests use, such as
    // TxtToTestTable.
    RegisterDestClass("TestTable", "DestOptions", "TestDestOptions");
    TRttiUtil::RegisterType<TTestDestOptions>("UTestDestOptions");
  }
};

namespace {

using test::TTempDir;

class ConvertSessionTest : public ::testing::Test {
 protected:
  // Every test starts with the registries built from this factory, including the test target kind.
  void SetUp() override { factory.BuildRegistries(); }
  // The convert type name is split into its parts, for example "TxtToTestTable" into SourceType
  // Txt and DestType TestTable, as the error messages below show.
  std::unique_ptr<TConvertSession> New(const std::string& type) {
    return factory.NewSession(TConvertTypeOptions::CreateFromConvertType(type));
  }
  TTestFactory factory;
};

TEST_F(ConvertSessionTest, RecordsFollowTheShape) {
  auto one = New("TxtToTestTable");
  EXPECT_NE(dynamic_cast<T1ItemSourceSetOptions*>(&one->SourceSetOptions()), nullptr);
  EXPECT_NE(dynamic_cast<T1To1ItemMapOptions*>(&one->ItemMapOptions()), nullptr);
  EXPECT_NE(dynamic_cast<TTxtSourceOptions*>(&one->SourceSetOptions().SourceOptions()), nullptr);
  // A one-file session holds six models, with the convert type options first and the misc options
  // last.
  EXPECT_EQ(one->Models().size(), 6u);
  EXPECT_EQ(one->Models()[0], &one->ConvertTypeOptions());
  EXPECT_EQ(one->Models()[5], &one->MiscOptions());

  auto many = New("TxtSetToTestTable");
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(&many->SourceSetOptions());
  ASSERT_NE(set, nullptr);
  // The folder type "TxtSet" gives a source set of kind "Txt" with the N-to-1 set type.
  EXPECT_EQ(set->Kind(), "Txt");
  EXPECT_EQ(set->SetType(), "SetTypeNTo1");
  EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(&many->ItemMapOptions()), nullptr);
}

// A target that is itself a set has no supported shape. The error names the factory step that
// refused it and every part of the convert type. An empty type already fails at the source set.
TEST_F(ConvertSessionTest, UnsupportedShapesNameTheType) {
  struct Case {
    const char* type;
    const char* message;
  } cases[] = {
      {"TxtToTestTableSet",
       "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: ConvertType: TxtToTestTableSet, "
       "SourceType: Txt, DestType: TestTableSet, SourceStoreType: "},
      {"TxtSetToTestTableSet",
       "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: ConvertType: TxtSetToTestTableSet, "
       "SourceType: TxtSet, DestType: TestTableSet, SourceStoreType: "},
      {"", "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: ConvertType: , SourceType: , "
           "DestType: , SourceStoreType: "},
  };
  for (const auto& c : cases) {
    try {
      New(c.type);
      ADD_FAILURE() << "no error for " << c.type;
    } catch (const EError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(ConvertSessionTest, SaveLoadCompareAndBackup) {
  TTempDir dir;
  std::string data = dir.Write("people.csv", "id,name\n1,Ann\n2,Bob\n");
  auto s = New("TxtToTestTable");
  auto& src = static_cast<TTxtSourceOptions&>(s->SourceSetOptions().SourceOptions());
  src.FileChoice.FileName = data;
  src.ParseOptions.Header = true;
  static_cast<TTestDestOptions&>(s->DestSetOptions().DestOptions()).Table = "people";
  s->MiscOptions().ErrorsToAllow = 10;
  s->MiscOptions().LogFile = dir.File("run.log");
  std::string file = dir.File("people.tst");
  // The first save writes the file and clears the changed flag; the second save makes the backup.
  s->SaveToFile(file);
  EXPECT_FALSE(s->IsChanged());
  s->SaveToFile(file);
  EXPECT_TRUE(test::ReadAll(file + ".bak").size() > 0);  // the first save, kept as a backup

  auto back = factory.LoadSession(file);
  EXPECT_EQ(back->ConvertTypeOptions().ConvertType, "TxtToTestTable");
  EXPECT_TRUE(back->SameAs(*s));
  // The column names come from the file's header row because Header was set before the save.
  EXPECT_EQ(back->SourceSetOptions().SourceOptions().SourceColumnNames, (std::vector<std::string>{"id", "name"}));
  // The source and target descriptions are joined with CRLF.
  EXPECT_EQ(back->Description(), "From : " + data + "\r\nTo : DB: test, Table: people");
  EXPECT_EQ(back->DisplayName(), file);

  back->MiscOptions().LogFile = "other.log";
  EXPECT_FALSE(back->SameAs(*s));  // only the log file differs
  EXPECT_TRUE(back->IsChanged());
  std::string text = test::ReadAll(file);
  // rfind with position 0 checks only the start of the file, so the [Load] section must open it
  // with the type keys in this order, separated by plain "\n".
  EXPECT_EQ(text.rfind("[Load]\nConvertType=TxtToTestTable\nSourceType=Txt\nDestType=TestTable\nSourceStoreType=\n", 0),
            0u);
  EXPECT_EQ(test::ReadAll(file).find("[Load]", 1), std::string::npos);  // one section after two saves
}

// The file names no ConvertType, so the .tst extension decides it. A missing ErrorsToAllow reads
// as 50.
TEST_F(ConvertSessionTest, TypeFromTheExtensionWhenTheFileLacksIt) {
  TTempDir dir;
  std::string data = dir.Write("d.csv", "a\n1\n");
  std::string file = dir.Write("bare.tst", "[Load]\nSourceFile=" + data + "\nDestTable=t\n");
  auto s = factory.LoadSession(file);
  EXPECT_EQ(s->ConvertTypeOptions().ConvertType, "TxtToTestTable");
  // The keys are absent, so the item types read empty; a copy fills them again.
  EXPECT_EQ(s->ConvertTypeOptions().Clone()->SourceType, "Txt");
  EXPECT_EQ(s->MiscOptions().ErrorsToAllow, 50);
}

TEST_F(ConvertSessionTest, BlankUntilItHasATarget) {
  auto s = New("TxtToTestTable");
  EXPECT_TRUE(s->IsBlank());
  EXPECT_TRUE(s->IsChanged());  // never saved
  static_cast<TTestDestOptions&>(s->DestSetOptions().DestOptions()).Table = "t";
  EXPECT_FALSE(s->IsBlank());
  // A one-file session always has a single item.
  EXPECT_EQ(s->ItemCount(), 1u);
}

TEST_F(ConvertSessionTest, ConfigOneRefusesTheSourceAsLogFile) {
  TTempDir dir;
  std::string data = dir.Write("d.csv", "a\n1\n");
  auto s = New("TxtToTestTable");
  static_cast<TTxtSourceOptions&>(s->SourceSetOptions().SourceOptions()).FileChoice.FileName = data;
  int configured = 0;
  // The hook runs once for each ConfigOne call that gets past the checks.
  s->OnConfigItem = [&](TConvertSession&) { ++configured; };
  s->ConfigOne(0);
  EXPECT_EQ(configured, 1);
  // A log file equal to the source path makes ConfigOne throw instead of configuring the item.
  s->MiscOptions().LogFile = data;
  try {
    s->ConfigOne(0);
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Log File can not set to Source Data File.");
  }
}

TEST_F(ConvertSessionTest, FolderSessionSelectsItemsAndSetsFlags) {
  TTempDir dir;
  ::mkdir(dir.File("in").c_str(), 0700);
  dir.Write("in/a.csv", "v\n1\n");
  dir.Write("in/b.csv", "v\n2\n");
  std::string file = dir.Write("s.tsm", "[Load]\nConvertType=TxtSetToTestTable\nSourceType=TxtSet\nDestType=TestTable\n"
                                        "DataFolder=" + dir.File("in") + "\nFilter=*.csv\nSourceHeader=-1\nDestTable=t\n");
  auto s = factory.LoadSession(file);
  // The filter *.csv matches both files, giving two items.
  EXPECT_EQ(s->ItemCount(), 2u);
  // Item 1 is the second and last item, so the shared target is marked last and not first.
  s->ConfigOne(1);
  TDestOptions& dest = s->DestSetOptions().DestOptions();
  EXPECT_TRUE(dest.SharedTarget);
  EXPECT_FALSE(dest.FirstItem);
  EXPECT_TRUE(dest.LastItem);
  EXPECT_EQ(s->ItemSourceName(), "b.csv");
  EXPECT_EQ(s->ItemDestName(), "t");
  EXPECT_EQ(s->Description(), "From : " + dir.File("in") + "\r\nTo : DB: test, Table: t");
}

// A session file that holds the enciphered logon password stays private, and so
// does the backup a save makes of it, even when the file was readable before.
TEST_F(ConvertSessionTest, SavingASessionWithAPasswordKeepsItAndItsBackupPrivate) {
  TTempDir dir;
  std::string data = dir.Write("d.csv", "a\n1\n");
  std::string file = dir.Write("p.tst", "[Load]\nSourceFile=" + data + "\nDestTable=t\n[TargetDB]\nDatabase=/x.db\n"
                                        "PasswordEncrypted=-1\nPaydayjo=0z7t1z8y6v9f2552\n");
  // The file starts readable by others, so the check below shows that saving narrows it.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  auto s = factory.LoadSession(file);
  s->SaveToFile(file);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Masking with 0777 compares only the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((file + ".bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The backup holds the password text just as the file held it.
  EXPECT_NE(test::ReadAll(file + ".bak").find("Paydayjo=0z7t1z8y6v9f2552"), std::string::npos);
  EXPECT_NE(test::ReadAll(file).find("Paydayjo=0z7t1z8y6v9f2552"), std::string::npos);

  // Without a password a saved session keeps the mode it had.
  std::string plain = dir.Write("q.tst", "[Load]\nSourceFile=" + data + "\nDestTable=t\n");
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  factory.LoadSession(plain)->SaveToFile(plain);
  ASSERT_EQ(::stat((plain + ".bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace tabulon
