// The command-line processor: parameters, logon choice, sessions, workspaces,
// SQL scripts, the log file and the exit status.
#include "cmdline/CmdLineProcessor.h"

#include <gtest/gtest.h>

#include "common/MemoryTarget.h"
#include "common/TestUtil.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"

namespace tabulon {
namespace {

using test::TTempDir;

// Every test gets a fresh temporary folder with a two-row CSV file, a session that loads it into
// the memory table t, and a log path. Run drives the processor in-process, not through the
// executable.
class CmdLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registries are built before any run, because the processor gets its sessions from this
    // factory.
    factory.BuildRegistries();
    data = dir.Write("people.csv", "id,name\n1,Ann\n2,Bob\n");
    // SourceHeader=-1 takes the first CSV line as a header, which is why the run below reports 2
    // records and not 3.
    session = dir.Write("people.mem", "[Load]\nConvertType=TxtToMemTable\nSourceType=Txt\nDestType=MemTable\n"
                                      "SourceFile=" + data + "\nSourceHeader=-1\nSourceDelimiter=,\nDestTable=t\n");
    log = dir.File("run.log");
  }
  // Runs the processor with the arguments; `db` is the target database factory or none.
  int Run(std::vector<std::string> args, TDBObjectFactory* db = nullptr) {
    TDBConvertCmdLineProcessor p(std::move(args));
    p.SetSessionFactory(&factory);
    // A null factory leaves the processor with no target database. Only the SQLite tests pass one.
    p.SetDestDBObjectFactory(db);
    // Both setters come before Execute. ExitCode is read only afterwards, and the tests compare it
    // with ceSuccess, ceNothingRan or ceFailed.
    p.Execute();
    return p.ExitCode();
  }
  std::string Log() { return test::ReadAll(log); }

  TTempDir dir;
  TEngineFactory factory;
  std::string data, session, log;
};

TEST_F(CmdLineTest, RunsASessionAndLogsIt) {
  // Parameter names are matched in any case: "Session" and "LOGFILE" here, lower case elsewhere.
  EXPECT_EQ(Run({"Session=" + session, "LOGFILE=" + log}), ceSuccess);  // names in any case
  std::string text = Log();
  // Each log line starts with a bracketed prefix and ends in CR LF. The session path is logged at
  // info level.
  EXPECT_NE(text.find("] [info]\t" + session + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("] 2 records    Elapsed: "), std::string::npos);
  EXPECT_NE(text.find("] End Convert\r\n"), std::string::npos);
}

TEST_F(CmdLineTest, CommitCountMustBeANumber) {
  // A commit_count that is not a number stops the run before any conversion, so no "Start Convert"
  // line is written. The value 0 is accepted.
  EXPECT_EQ(Run({"session=" + session, "commit_count=lots", "logfile=" + log}), ceNothingRan);
  EXPECT_NE(Log().find("] [error]\tinvalid commit_count: lots\r\n"), std::string::npos);
  EXPECT_EQ(Log().find("Start Convert"), std::string::npos);
  EXPECT_EQ(Run({"session=" + session, "commit_count=0", "logfile=" + log}), ceSuccess);
}

TEST_F(CmdLineTest, RejectedRowsMakeTheRunFail) {
  // This rewrites the source the session already names. The BADWRITE row is refused, and one
  // refused row is enough for ceFailed.
  dir.Write("people.csv", "id,name\n1,BADWRITE\n2,Bob\n");
  EXPECT_EQ(Run({"session=" + session, "logfile=" + log}), ceFailed);
}

TEST_F(CmdLineTest, NothingToRun) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"session=" + dir.File("missing.mem")}, "session file: %s not exists."},
      {{"session=" + dir.Write("x.ini", "[Load]\n")}, "invalid session file: %s"},
      {{"workspace=" + dir.File("missing.txt")}, "workspace file: %s not exists."},
      {{"source_sql=" + dir.Write("a.sql", "select 1;")}, "can not execute sql file, check your parameter sql/source_sql/dest_sql."},
  };
  for (auto& c : cases) {
    // The log is removed first, so each case's error line must come from its own run.
    std::remove(log.c_str());
    // The path is the text after the first '=' of the first argument. It fills the %s of the
    // expected message.
    std::string path = c.args[0].substr(c.args[0].find('=') + 1);
    c.args.push_back("logfile=" + log);
    EXPECT_EQ(Run(c.args), ceNothingRan) << c.line;
    std::string expected = c.line;
    size_t p = expected.find("%s");
    // Only the first %s is replaced. The last case has none and is compared as written.
    if (p != std::string::npos) expected.replace(p, 2, path);
    EXPECT_NE(Log().find("] [error]\t" + expected + "\r\n"), std::string::npos) << Log();
  }
  std::remove(log.c_str());
  // With only a log file given, nothing runs and no line is logged.
  EXPECT_EQ(Run({"logfile=" + log}), ceNothingRan);  // only a log file: nothing runs, nothing logged
  EXPECT_EQ(Log(), "");
}

TEST_F(CmdLineTest, WorkspaceRunsEveryLineAndGoesOnAfterABadOne) {
  // The empty middle line of the workspace is still taken as a session with an empty path. That
  // gives the "session file:  not exists." line with two spaces. The session= argument is ignored
  // when a workspace is given.
  std::string ws = dir.Write("all.txt", session + "\r\n\r\n" + session + "\r\n");
  // One bad line makes the whole run ceFailed, yet both real sessions still run.
  EXPECT_EQ(Run({"workspace=" + ws, "session=" + dir.File("ignored.mem"), "logfile=" + log}), ceFailed);
  std::string text = Log();
  EXPECT_NE(text.find("] [error]\tsession file:  not exists.\r\n"), std::string::npos);
  size_t first = text.find("] End Convert");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("] End Convert", first + 1), std::string::npos);  // both sessions ran
}

TEST_F(CmdLineTest, TargetLogonNeedsParametersOrTheSessionSection) {
  // No sqlite_database parameter and no target section in the session leave nothing to log on
  // with, so nothing runs.
  TDBObjectFactory db("Sqlite");
  EXPECT_EQ(Run({"session=" + session, "logfile=" + log}, &db), ceNothingRan);
  EXPECT_NE(Log().find("] [error]\tCan not logon Target DB, no cmd params, no ini values.\r\n"), std::string::npos);
  EXPECT_EQ(Log().find("Start Convert"), std::string::npos);
}

TEST_F(CmdLineTest, DestSqlRunsOnTheDatabaseGivenByParameters) {
  TDBObjectFactory db("Sqlite");
  // SQLite treats a zero-length file as an empty database.
  std::string dbFile = dir.Write("t.db", "");  // an empty file is an empty database
  std::string script = dir.Write("make.sql", "create table t (id integer primary key, name text);\n"
                                             "insert into t (name) values ('Ann');\n");
  // No session is given. dest_sql alone runs on the database named by sqlite_database.
  EXPECT_EQ(Run({"sqlite_database=" + dbFile, "dest_sql=" + script, "logfile=" + log}, &db), ceSuccess) << Log();
  std::string text = Log();
  EXPECT_NE(text.find("] [info]\tstart execute sql.\r\n"), std::string::npos);
  EXPECT_NE(text.find("] [info]\tend execute sql.\r\n"), std::string::npos);
  // The rows are read back through the same factory's connection to see that the insert took
  // effect.
  TUniQuery q(&db.Connection());
  q.SetSQL("select name from t");
  q.Open();
  EXPECT_EQ(q.AsString(0), "Ann");

  std::string broken = dir.Write("bad.sql", "insert into nowhere values (1);\n");
  // The statement fails on a missing table, which turns the run into ceFailed and logs the
  // exception.
  EXPECT_EQ(Run({"sqlite_database=" + dbFile, "dest_sql=" + broken, "logfile=" + log}, &db), ceFailed);
  EXPECT_NE(Log().find("] [error]\texception: "), std::string::npos);
}

}  // namespace
}  // namespace tabulon
