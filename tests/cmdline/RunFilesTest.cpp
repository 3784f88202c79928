// The files around a run of the tabulon executable: a log file that is one of the
// run's own files is refused before anything runs; files of a folder session are
// moved after their import.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"

namespace tabulon {
namespace {

using test::TTempDir;
using test::Query;

// Each test gets a fresh temporary folder holding a database with an empty table t, a folder in/
// with a.csv (2 rows) and b.csv (1 row), and a session that imports a.csv alone, so one folder run
// stores 3 rows.
class RunFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = dir.File("t.db");
    test::Exec(db, "create table t (id integer, name text)");
    ::mkdir(dir.File("in").c_str(), 0755);
    csv = dir.Write("in/a.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n");
    dir.Write("in/b.csv", "id,name\r\n3,Cy\r\n");
    one = dir.Write("one.ldr", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + csv +
                                   "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestTable=t\r\n");
  }
  // The extra keys are appended after the DestTable line, so each must end with "\r\n", as every
  // caller passes them; the session takes every *.csv in in/.
  std::string Folder(const std::string& extra = "") {
    return dir.Write("many.ldm", "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                                     dir.File("in") + "\r\nFilter=*.csv\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\n"
                                     "DestTable=t\r\n" + extra);
  }
  // Every run writes to the fixture's database, so rows from earlier runs in the same test add up.
  test::TRunResult Tabulon(const std::string& session, const std::string& log) {
    return test::RunProgram(TABULON_EXE, {"session=" + session, "logfile=" + log, "sqlite_database=" + db}, {}, 120);
  }
  // The count comes back as text, so the tests compare it with "0", "3" or "6".
  std::string Rows() { return Query(db, "select count(*) from t"); }

  TTempDir dir;
  std::string db, csv, one;
};

// The log would be imported, or would alter the file it lands in: refused before
// anything runs, each file left byte for byte as it was.
TEST_F(RunFilesTest, LogFileThatIsOneOfTheRunsFilesIsRefused) {
  // A second path to a.csv that differs in spelling, so the refusal must compare the file it
  // resolves to and not the path string.
  ASSERT_EQ(::symlink(csv.c_str(), dir.File("alias.csv").c_str()), 0);
  std::string many = Folder();
  struct Case {
    std::string session, log, says;
  } cases[] = {
      {one, csv, "is the source file"},
      {one, dir.File("alias.csv"), "is the source file"},                  // another spelling of it
      {one, dir.File("in/../in/a.csv"), "is the source file"},
      {one, dir.File("in/a_bad.txt"), "is the rejected-rows file"},        // not there yet
      {one, db, "is the database"},
      {one, one, "is the session file"},
      {many, dir.File("in/b.csv"), "is a file of the source folder"},
      {many, dir.File("in/new.CSV"), "is a file of the source folder"},    // would be taken next time
      {many, dir.File("in/b_bad.txt"), "is the rejected-rows file"},
  };
  // The log and the database are read before each run so the test can check that the refused run
  // left both byte for byte as they were; a log path that did not exist must still not exist
  // afterwards.
  for (const auto& c : cases) {
    std::string before = test::ReadAll(c.log);
    std::string dbBefore = test::ReadAll(db);
    test::TRunResult r = Tabulon(c.session, c.log);
    // Exit code 2 marks a refusal before any import; the row count staying "0" confirms that
    // nothing ran.
    EXPECT_EQ(r.exitCode, 2) << c.log;
    EXPECT_NE(r.err.find("The log file \"" + c.log + "\" " + c.says), std::string::npos) << c.log << ": " << r.err;
    EXPECT_EQ(test::ReadAll(c.log), before) << c.log;
    EXPECT_EQ(FileExists(c.log), !before.empty()) << c.log;
    EXPECT_EQ(test::ReadAll(db), dbBefore) << c.log;
    EXPECT_EQ(Rows(), "0") << c.log;
  }
}

TEST_F(RunFilesTest, LogFileBesideTheSourcesIsFine) {
  std::string many = Folder();
  // run.log lies inside the source folder but does not match *.csv, and run.csv matches the filter
  // but lies outside the folder, so both are accepted; two folder runs of 3 rows each give 6.
  for (const std::string& log : {dir.File("in/run.log"), dir.File("run.csv")}) {
    test::TRunResult r = Tabulon(many, log);
    EXPECT_EQ(r.exitCode, 0) << log << ": " << r.err << test::ReadAll(log);
    EXPECT_NE(test::ReadAll(log).find("Total Convert Records: 3"), std::string::npos) << test::ReadAll(log);
  }
  EXPECT_EQ(Rows(), "6");
}

// Files imported but left in place would be imported again by the next run.
TEST_F(RunFilesTest, MoveToFolderIsCreatedOrTheRunRefused) {
  std::string log = dir.File("run.log");
  std::string blocker = dir.Write("blocker", "a file where a folder should be");
  struct Case {
    std::string moveTo;
    int exit;
    std::string says;
  } cases[] = {
      {blocker + "/done", 2, "MoveToFolder \"" + blocker + "/done\" does not exist and cannot be created: "},
      {"", 2, "MoveFiles is on but MoveToFolder is empty"},
  };
  for (const auto& c : cases) {
    // The log is removed before each case so the search below sees only that run's messages.
    std::remove(log.c_str());
    test::TRunResult r = Tabulon(Folder("MoveFiles=1\r\nMoveToFolder=" + c.moveTo + "\r\n"), log);
    EXPECT_EQ(r.exitCode, c.exit) << c.moveTo;
    EXPECT_NE(test::ReadAll(log).find(c.says), std::string::npos) << test::ReadAll(log);
    EXPECT_EQ(Rows(), "0") << c.moveTo;
    EXPECT_TRUE(FileExists(csv)) << c.moveTo;
  }
  // A nested folder that does not exist yet: the run must create the whole path, then move both
  // files out of in/.
  std::string done = dir.File("done/2026/12");
  test::TRunResult r = Tabulon(Folder("MoveFiles=1\r\nMoveToFolder=" + done + "\r\n"), log);
  EXPECT_EQ(r.exitCode, 0) << test::ReadAll(log);
  EXPECT_EQ(Rows(), "3");
  EXPECT_TRUE(FileExists(done + "/a.csv"));
  EXPECT_TRUE(FileExists(done + "/b.csv"));
  EXPECT_FALSE(FileExists(csv));
}

// done/b.csv already exists, so moving b.csv fails: exit code 1, the existing file keeps its text,
// b.csv stays in in/, and a.csv is still moved.
TEST_F(RunFilesTest, AFailedMoveIsReportedAndFailsTheRun) {
  std::string done = dir.File("done");
  ::mkdir(done.c_str(), 0755);
  dir.Write("done/b.csv", "an earlier file of the same name");
  std::string log = dir.File("run.log");
  test::TRunResult r = Tabulon(Folder("MoveFiles=1\r\nMoveToFolder=" + done + "\r\n"), log);
  EXPECT_EQ(r.exitCode, 1);
  std::string text = test::ReadAll(log);
  EXPECT_NE(text.find("Can not move file " + dir.File("in/b.csv") + " to " + done + "/b.csv: "), std::string::npos) << text;
  EXPECT_EQ(test::ReadAll(done + "/b.csv"), "an earlier file of the same name");
  EXPECT_TRUE(FileExists(dir.File("in/b.csv")));
  EXPECT_TRUE(FileExists(done + "/a.csv"));  // the others are still moved
}

}  // namespace
}  // namespace tabulon
