// The tabulon executable under stress: killed mid-import, a locked database, a
// source that vanished, bad session files, a file in which every row fails, and a
// table of malformed sources, sessions and databases in which every row must be
// accounted for.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"

extern char** environ;

namespace tabulon {
namespace {

using test::TTempDir;
using test::Query;
using test::Exec;

class ReliabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = dir.File("t.db");
    Exec(db, "create table t (id integer primary key, name text, born date)");
  }
  // A CSV of `rows` rows: id, name, born.
  std::string Csv(const std::string& name, int rows, const char* badName = nullptr) {
    std::ofstream f(dir.File(name), std::ios::binary);
    f << "id,name,born\r\n";
    for (int i = 1; i <= rows; ++i)
      f << i << "," << (badName ? badName : "Name") << " " << i << "," << 1950 + i % 70 << "-0" << 1 + i % 9 << "-1"
        << i % 9 << "\r\n";
    return dir.File(name);
  }
  // A session over the CSV; `replace` swaps keys ("DestTable=...") for the defaults
  // or adds them.
  std::string Session(const std::string& name, const std::string& csv, std::vector<std::string> replace = {}) {
    std::vector<std::string> keys = {"ConvertType=TxtToTable", "SourceType=Txt", "DestType=Table", "SourceFile=" + csv,
                                     "SourceDelimiter=,", "SourceQuotedBy=\"", "SourceHeader=-1", "DestTable=t",
                                     "LoadType=0", "DestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#",
                                     "ErrorsToAllow=0"};
    for (const auto& r : replace) {
      bool found = false;
      for (auto& k : keys)
        if (k.substr(0, k.find('=')) == r.substr(0, r.find('='))) {
          k = r;
          found = true;
        }
      if (!found) keys.push_back(r);
    }
    std::string text = "[Load]\r\n";
    for (const auto& k : keys) text += k + "\r\n";
    return dir.Write(name, text);
  }
  test::TRunResult Tabulon(std::vector<std::string> args) {
    args.push_back("sqlite_database=" + db);
    return test::RunProgram(TABULON_EXE, args, {}, 300);
  }
  TTempDir dir;
  std::string db;
};

TEST_F(ReliabilityTest, KilledMidImportLeavesWholeCommits) {
  std::string csv = Csv("big.csv", 1000000);
  std::string session = Session("big.ldr", csv);
  std::string argSession = "session=" + session, argLog = "logfile=" + dir.File("big.log"), argDb = "sqlite_database=" + db;
  char* argv[] = {const_cast<char*>("tabulon"), argSession.data(), argLog.data(), argDb.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, TABULON_EXE, nullptr, nullptr, argv, environ), 0);
  // Kill once rows are arriving, well before the end.
  for (int i = 0; i < 600; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (FileExists(db) && FileSize(db) > 2 * 1024 * 1024) break;
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it could be killed";
  EXPECT_EQ(Query(db, "pragma integrity_check"), "ok");
  std::string count = Query(db, "select count(*) from t");
  ASSERT_FALSE(count.empty());
  long rows = std::stol(count);
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 1000000);
  EXPECT_EQ(rows % 1000, 0) << rows;
}

TEST_F(ReliabilityTest, LockedDatabaseFailsClearlyAndWritesNothing) {
  std::string session = Session("s.ldr", Csv("d.csv", 100));
  sqlite3* locker = nullptr;
  sqlite3_open(db.c_str(), &locker);
  sqlite3_exec(locker, "begin exclusive", nullptr, nullptr, nullptr);
  auto r = Tabulon({"session=" + session, "logfile=" + dir.File("lock.log")});
  sqlite3_exec(locker, "rollback", nullptr, nullptr, nullptr);
  sqlite3_close(locker);
  EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 2) << r.exitCode;
  std::string log = test::ReadAll(dir.File("lock.log"));
  EXPECT_NE(log.find("locked"), std::string::npos) << log;
  EXPECT_EQ(Query(db, "select count(*) from t"), "0");
}

TEST_F(ReliabilityTest, WorkspaceGoesOnAfterAVanishedSource) {
  std::string gone = Csv("gone.csv", 5);
  std::string first = Session("first.ldr", gone);
  std::string second = Session("second.ldr", Csv("kept.csv", 7));
  std::remove(gone.c_str());
  std::string ws = dir.Write("all.txt", first + "\n" + second + "\n");
  auto r = Tabulon({"workspace=" + ws, "logfile=" + dir.File("ws.log")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Query(db, "select count(*) from t"), "7");
  EXPECT_NE(test::ReadAll(dir.File("ws.log")).find("Can not find file: " + gone), std::string::npos);
}

// A folder into one table: the table is begun by the first file that gets that
// far and finished by the last one. Files failing before the table is begun, or
// as the last one, must neither cost the other files their rows nor report rows
// the table does not hold.
TEST_F(ReliabilityTest, FolderFilesFailingFirstOrLastLeaveTheOthersStored) {
  auto rows = [](int first, int count, bool extraColumn = false) {
    std::string text = extraColumn ? "id,name,born,extra\r\n" : "id,name,born\r\n";
    for (int i = first; i < first + count; ++i)
      text += std::to_string(i) + ",n" + std::to_string(i) + ",2001-02-03" + (extraColumn ? ",x" : "") + "\r\n";
    return text;
  };
  // The row window skips 2 rows: a file of 1 row fails as it is prepared, a file of
  // 4 columns (3 mapped) fails after its window is made.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string ids;                   // the table's ids afterwards
    std::vector<std::string> failing;  // files reported as failed
  } cases[] = {
      {"last file too short", {{"a", rows(1, 5)}, {"b", rows(100, 5)}, {"c", rows(200, 1)}}, "3,4,5,102,103,104", {"c"}},
      {"first file too short", {{"a", rows(1, 1)}, {"b", rows(100, 5)}, {"c", rows(200, 4)}}, "102,103,104,202,203", {"a"}},
      {"first unmapped column, then too short",
       {{"a", rows(1, 5, true)}, {"b", rows(100, 1)}, {"c", rows(200, 4)}}, "202,203", {"a", "b"}},
      {"too short after a good file", {{"a", rows(1, 5)}, {"b", rows(100, 1)}, {"c", rows(200, 4)}}, "3,4,5,202,203", {"b"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = "in" + std::to_string(++n);
    ::mkdir(dir.File(in).c_str(), 0700);
    for (const auto& [name, text] : c.files) dir.Write(in + "/" + name + ".csv", text);
    Exec(db, "delete from t");
    std::string session = Session(in + ".ldm", "", {"ConvertType=TxtSetToTable", "SourceType=TxtSet", "SourceFile=",
                                                     "Filter=*.csv", "DataFolder=" + dir.File(in), "LoadRowsType=Part",
                                                     "SkipRows=2", "LoadRows=10"});
    std::string log = dir.File(in + ".log");
    auto r = Tabulon({"session=" + session, "logfile=" + log});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Query(db, "select group_concat(id) from (select id from t order by id)"), c.ids);
    std::string text = test::ReadAll(log);
    EXPECT_EQ(text.find("not prepared"), std::string::npos) << text;
    for (const auto& [name, body] : c.files) {
      std::string file = dir.File(in + "/" + name + ".csv");
      bool fails = std::find(c.failing.begin(), c.failing.end(), name) != c.failing.end();
      EXPECT_EQ(text.find(file + " → t: failed") != std::string::npos, fails) << name << "\n" << text;
    }
  }
}

// A later file of a folder with a column more than the table takes fails as the
// first such file does, instead of losing that column's values without a word.
TEST_F(ReliabilityTest, FolderFileWithAColumnTooManyFailsWhereverItComes) {
  const std::string good = "id,name,born\r\n1,a,2001-01-01\r\n", wide = "id,name,born,extra\r\n2,b,2001-01-02,x\r\n";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string ids;
  } cases[] = {
      {"first", {{"a", wide}, {"b", good}}, "1"},
      {"last", {{"a", good}, {"b", wide}}, "1"},
      {"middle", {{"a", good}, {"b", wide}, {"c", "id,name,born\r\n3,c,2001-01-03\r\n"}}, "1,3"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = "wide" + std::to_string(++n);
    ::mkdir(dir.File(in).c_str(), 0700);
    for (const auto& [name, text] : c.files) dir.Write(in + "/" + name + ".csv", text);
    Exec(db, "delete from t");
    std::string session = Session(in + ".ldm", "", {"ConvertType=TxtSetToTable", "SourceType=TxtSet", "SourceFile=",
                                                     "Filter=*.csv", "DataFolder=" + dir.File(in)});
    auto r = Tabulon({"session=" + session, "logfile=" + dir.File(in + ".log")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Query(db, "select group_concat(id) from (select id from t order by id)"), c.ids);
    std::string wideFile = dir.File(in + "/" + (c.files[0].second == wide ? "a" : "b") + ".csv");
    EXPECT_NE(r.err.find(wideFile + " \u2192 t: failed: ReadColumnCount: 4 > WriteColumnCount: 3"), std::string::npos)
        << r.err;
  }
}

// With a selection by position, a later file wider than the folder's first has
// values nobody chose: they are said as extra values dropped, as a row too long
// is; columns the first file had and the selection leaves out are a choice.
TEST_F(ReliabilityTest, FolderSelectionByPositionSaysWhatAWiderLaterFileLoses) {
  const std::string narrow = "1,a,2001-01-01\r\n", wide = "2,b,2001-01-02,x\r\n3,c,2001-01-03,\r\n";
  const std::string head3 = "id,name,born\r\n", head4 = "id,name,born,extra\r\n";
  struct Case {
    const char* name;
    bool header;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> said;  // files whose line says "1 row with extra values dropped"
  } cases[] = {
      {"header, wide last", true, {{"a", head3 + narrow}, {"b", head4 + wide}}, {"b"}},
      {"header, wide middle", true, {{"a", head3 + narrow}, {"b", head4 + wide}, {"c", head3 + "4,d,2001-01-04\r\n"}}, {"b"}},
      {"header, wide first: left out by choice", true, {{"a", head4 + wide}, {"b", head4 + "1,a,2001-01-01,y\r\n"}}, {}},
      {"no header, wide last", false, {{"a", narrow}, {"b", wide}}, {"b"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = "pos" + std::to_string(++n);
    ::mkdir(dir.File(in).c_str(), 0700);
    for (const auto& [name, text] : c.files) dir.Write(in + "/" + name + ".csv", text);
    Exec(db, "delete from t");
    std::string session =
        Session(in + ".ldm", "", {"ConvertType=TxtSetToTable", "SourceType=TxtSet", "SourceFile=", "Filter=*.csv",
                                  "DataFolder=" + dir.File(in), "Columns=1|2|3",
                                  std::string("SourceHeader=") + (c.header ? "-1" : "0")});
    auto r = Tabulon({"session=" + session, "logfile=" + dir.File(in + ".log")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    int rows = 0;
    for (const auto& f : c.files) rows += static_cast<int>(std::count(f.second.begin(), f.second.end(), '\n')) - (c.header ? 1 : 0);
    EXPECT_EQ(Query(db, "select count(*) from t"), std::to_string(rows));
    for (const auto& [name, body] : c.files) {
      std::string file = dir.File(in + "/" + name + ".csv") + " \u2192 t: ";
      size_t at = r.err.find(file);
      ASSERT_NE(at, std::string::npos) << r.err;
      std::string line = r.err.substr(at, r.err.find('\n', at) - at);
      bool said = std::find(c.said.begin(), c.said.end(), name) != c.said.end();
      EXPECT_EQ(line.find("1 row with extra values dropped") != std::string::npos, said) << line;
    }
  }
}

// A folder walk ends: a link that leads back to a folder already read is
// skipped (and said in the log), each real folder is read once.
TEST_F(ReliabilityTest, FolderWalkSkipsLinksThatLoop) {
  ::mkdir(dir.File("loop").c_str(), 0700);
  ::mkdir(dir.File("loop/sub").c_str(), 0700);
  dir.Write("loop/a.csv", "id,name,born\r\n1,a,2001-01-01\r\n");
  dir.Write("loop/sub/b.csv", "id,name,born\r\n2,b,2001-01-02\r\n");
  ASSERT_EQ(::symlink("..", dir.File("loop/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("loop/sub").c_str(), dir.File("loop/sub/again").c_str()), 0);
  std::string session = Session("loop.ldm", "", {"ConvertType=TxtSetToTable", "SourceType=TxtSet", "SourceFile=",
                                                 "Filter=*.csv", "Recursive=1", "DataFolder=" + dir.File("loop")});
  std::string log = dir.File("loop.log");
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "logfile=" + log, "sqlite_database=" + db}, {}, 60);
  ASSERT_EQ(r.signal, 0) << "the walk did not end";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Query(db, "select group_concat(id) from (select id from t order by id)"), "1,2");
  std::string text = test::ReadAll(log);
  EXPECT_NE(text.find("The folder \"" + dir.File("loop/sub/up/") + "\" is skipped: it is a folder already read"),
            std::string::npos) << text;
}

// "*" takes every file, but never the run's own: its session, its database, an
// earlier run's rejected-rows file beside its source, a ".bak" copy.
TEST_F(ReliabilityTest, FolderRunTakesNoneOfItsOwnFiles) {
  for (std::string filter : {"*", "*.*", ""}) {
    SCOPED_TRACE("Filter=" + filter);
    std::string in = "own" + std::to_string(filter.size());
    ::mkdir(dir.File(in).c_str(), 0700);
    dir.Write(in + "/a.csv", "id,name,born\r\n1,a,2001-01-01\r\n");
    dir.Write(in + "/c", "id,name,born\r\n3,c,2001-01-03\r\n");
    dir.Write(in + "/a_bad.txt", "\"id\",\"name\",\"born\"\r\n\"7\",\"x\",\"2001-01-07\"\r\n");
    dir.Write(in + "/a.csv.bak", "id,name,born\r\n8,y,2001-01-08\r\n");
    db = dir.File(in + "/t.db");
    Exec(db, "create table t (id integer primary key, name text, born date)");
    std::string session = Session(in + "/s.ldm", "", {"ConvertType=TxtSetToTable", "SourceType=TxtSet",
                                                     "SourceFile=", "Filter=" + filter, "DataFolder=" + dir.File(in)});
    auto r = Tabulon({"session=" + session, "logfile=" + dir.File(in + ".log")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Query(db, "select group_concat(id) from (select id from t order by id)"), "1,3") << r.err;
    EXPECT_EQ(r.err.find("s.ldm"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("t.db"), std::string::npos) << r.err;
  }
}

// "--" ends the options: a session whose name starts with "-" runs after it, and
// an option after it is a file name like any other.
TEST_F(ReliabilityTest, DoubleDashEndsTheOptions) {
  std::string session = Session("-dash.ldr", Csv("dash.csv", 3));
  struct Case {
    std::vector<std::string> args;
    int exit;
    int64_t rows;
    const char* said;
  } cases[] = {
      {{"--", "session=" + session}, 0, 3, "3 rows imported"},
      {{"-q", "--", session}, 0, 3, ""},
      {{"--", "--help"}, 2, 0, "'--help' is neither a name=value parameter nor a .ldr/.ldm session file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    Exec(db, "delete from t");
    auto r = Tabulon(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << r.err;
    EXPECT_EQ(std::stoll(Query(db, "select count(*) from t")), c.rows);
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << "no usage text";
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("unknown option '--'"), std::string::npos) << r.err;
  }
}

// A script given with a session runs first, so it can prepare the table; a
// failing one leaves the session unrun. Foreign keys, when asked for (on the
// command line or in the session), reject the rows that break them.
TEST_F(ReliabilityTest, ScriptsRunBeforeTheSessionAndForeignKeysRejectRows) {
  std::string create = dir.Write("fk.sql", "create table p (id integer primary key); insert into p values (1);\n"
                                           "create table c (id integer primary key, pid integer references p(id));\n");
  std::string broken = dir.Write("broken.sql", "create tabel c (id integer);\n");
  std::string csv = dir.Write("c.csv", "id,pid\r\n1,1\r\n2,9\r\n");
  std::vector<std::string> keys = {"DestTable=c", "DestFields=id#integer##|pid#integer##"};
  std::string plain = Session("fk.ldr", csv, keys);
  keys.push_back("ForeignKeys=1");
  std::string checked = Session("fkon.ldr", csv, keys);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::string ids;  // "" when the table is not there
    const char* said;
  } cases[] = {
      {"script then session", {"sql=" + create, "session=" + plain}, 0, "1,2", "2 rows imported"},
      {"dest_sql then session", {"dest_sql=" + create, "session=" + plain}, 0, "1,2", "2 rows imported"},
      {"foreign_keys=1", {"sql=" + create, "session=" + plain, "foreign_keys=1"}, 1, "1", "1 row imported, 1 rejected"},
      {"ForeignKeys=1 in the session", {"sql=" + create, "session=" + checked}, 1, "1", "1 row imported, 1 rejected"},
      {"failing script", {"sql=" + broken, "session=" + plain}, 1, "", "fk.ldr: not run (the script before it failed)"},
      {"foreign_keys=2", {"sql=" + create, "session=" + plain, "foreign_keys=2"}, 2, "",
       "invalid foreign_keys: 2 (0 or 1)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db = dir.File("fk" + std::to_string(++n) + ".db");
    dir.Write("fk" + std::to_string(n) + ".db", "");
    std::string log = dir.File("fk" + std::to_string(n) + ".log");
    std::vector<std::string> args = c.args;
    args.push_back("logfile=" + log);
    auto r = Tabulon(args);
    EXPECT_EQ(r.exitCode, c.exit) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    std::string ids = Query(db, "select group_concat(id) from (select id from c order by id)");
    EXPECT_EQ(ids, c.ids) << r.err;
    if (std::string(c.ids) == "1")
      EXPECT_NE(test::ReadAll(log).find("FOREIGN KEY constraint failed"), std::string::npos) << test::ReadAll(log);
  }
}

// A session file in Latin-1 bytes names its source in those bytes: the file is
// found by them; a name that matches in neither form says how the session was read.
TEST_F(ReliabilityTest, SessionInLatin1FindsItsSourceByItsBytes) {
  std::string csv = dir.Write("caf\xe9.csv", "id,name,born\r\n1,a,2001-01-01\r\n");
  std::string found = dir.Write("latin1.ldr", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                                              "SourceFile=" + csv + "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\n"
                                              "DestTable=t\r\nDestFields=id#integer##|name#text##|born#date##\r\n");
  auto r = Tabulon({"session=" + found});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Query(db, "select count(*) from t"), "1");
  std::string other = dir.File("caf\xe8.csv");
  std::string missing = dir.Write("latin1b.ldr", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                                                 "SourceFile=" + other + "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\n"
                                                 "DestTable=t\r\nDestFields=id#integer##|name#text##|born#date##\r\n");
  r = Tabulon({"session=" + missing});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("(the session file is not UTF-8 and was read as windows-1252)"), std::string::npos) << r.err;
}

// SIGTERM during a download ends it (the partial file removed) and the run with
// 143, instead of after the whole transfer and the import.
TEST_F(ReliabilityTest, SigtermStopsADownload) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string script = test::DataFile("http/test_server.py");
  char* serverArgv[] = {const_cast<char*>("python3"), script.data(), nullptr};
  pid_t server = 0;
  ASSERT_EQ(posix_spawnp(&server, "python3", &actions, nullptr, serverArgv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string port;
  char ch;
  while (::read(out[0], &ch, 1) == 1 && ch != '\n') port += ch;
  ::close(out[0]);
  struct TStopServer {
    pid_t pid;
    ~TStopServer() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } stopServer{server};
  ASSERT_FALSE(port.empty());
  Exec(db, "create table d (id integer, name text)");
  std::string target = dir.File("down.csv");
  std::string session = Session("down.ldr", target, {"SourceUrl=http://127.0.0.1:" + port + "/trickle", "DestTable=d",
                                                     "DestFields=id#integer##|name#text##"});
  std::string argSession = "session=" + session, argDb = "sqlite_database=" + db, argLog = "logfile=" + dir.File("down.log");
  char* argv[] = {const_cast<char*>("tabulon"), argSession.data(), argDb.data(), argLog.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, TABULON_EXE, nullptr, nullptr, argv, environ), 0);
  // Once the transfer is under way.
  for (int i = 0; i < 200 && !FileExists(target + ".part"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(FileExists(target + ".part"));
  ::kill(pid, SIGTERM);
  // The transfer would go on for a minute: the run must have ended well before.
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "SIGTERM did not end the download";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_FALSE(FileExists(target + ".part"));
  EXPECT_FALSE(FileExists(target));
  EXPECT_EQ(Query(db, "select count(*) from d"), "0");
}

// How lines become records: what is stored, and what the summary (on standard
// error and in the log) says about records not read line by line as written.
TEST_F(ReliabilityTest, RecordsAreReadAsWrittenAndTheSummarySaysWhereNot) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> keys;
    std::string rows;            // id|name|born per row, NULL as "-", rows joined by ";"
    std::string said = "";       // the summary line must hold this
    std::string notSaid = "";    // and must not hold this
  } cases[] = {
      // A short row is not joined with the next when that gives more values than
      // columns: the next line is a record of its own.
      {"short row before a full one", "id,name,born\r\n1,Ann\r\n2,Bob,1990-01-02\r\n3,Cy,1990-01-03\r\n",
       {"SourceMultiLine=-1"}, "1|Ann|-;2|Bob|1990-01-02;3|Cy|1990-01-03", "1 short row padded", "extra values"},
      {"short row before a long one", "id,name,born\r\n1\r\n2,Bob,1990-01-02,x\r\n", {"SourceMultiLine=-1"},
       "1||-;2|Bob|1990-01-02", "1 row with extra values dropped, 1 short row padded", "joined"},
      {"record broken without quotes", "id,name,born\r\n1,An\r\nn,1990-01-01\r\n2,Bob,1990-01-02\r\n4,D\r\ni,1990-01-04\r\n",
       {"SourceMultiLine=-1"}, "1|An\r\nn|1990-01-01;2|Bob|1990-01-02;4|D\r\ni|1990-01-04",
       "2 records were joined from several lines, first at line 2", "padded"},
      // A quote inside an unquoted value opens nothing: the next row stays a row.
      {"stray quote in a plain value", "id,name,born\r\n1,p\"q,1990-01-01\r\n2,Bob,1990-01-02\r\n", {"SourceMultiLine=-1"},
       "1|p\"q|1990-01-01;2|Bob|1990-01-02", "2 rows imported", "extra values"},
      {"stray quote after a quoted value", "id,name,born\r\n1,\"p\"q\",1990-01-01\r\n2,Bob,1990-01-02\r\n",
       {"SourceMultiLine=-1"}, "1|p|q\";2|Bob|1990-01-02", "1 row with extra values dropped"},
      {"quote not closed at the end", "id,name,born\r\n1,\"Ann\r\n2,Bob,1990-01-02\r\n3,Cy,1990-01-03\r\n",
       {"SourceMultiLine=-1"}, "1|Ann\r\n2,Bob,1990-01-02\r\n3,Cy,1990-01-03|-",
       "line 2: a quoted value is not closed before the end of the file; 3 lines were read into it"},
      // Without a header the first row gives the columns; a later row with more
      // values is said as under a header.
      {"extra values without a header, last row", "1,Ann,1990-01-01\r\n2,\"B\"o\"b,1990-01-02",
       {"SourceHeader=0", "SourceMultiLine=-1"}, "1|Ann|1990-01-01;2|B|o\"b", "1 row with extra values dropped"},
      // A quoted value keeps its line breaks as the file has them, blank lines too.
      {"line breaks kept", "id,name,born\n1,\"one\n\nthree\",1990-01-01\r\n2,\"a\r\nb\",1990-01-02\r\n",
       {"SourceMultiLine=-1"}, "1|one\n\nthree|1990-01-01;2|a\r\nb|1990-01-02", "2 rows imported"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string prefix = "rec" + std::to_string(++n);
    db = dir.File(prefix + ".db");
    Exec(db, "create table t (id integer primary key, name text, born date)");
    std::string log = dir.File(prefix + ".log");
    auto r = Tabulon({"session=" + Session(prefix + ".ldr", dir.Write(prefix + ".csv", c.source), c.keys),
                      "logfile=" + log});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Query(db, "select group_concat(id || '|' || ifnull(name, '-') || '|' || ifnull(born, '-'), ';') "
                        "from (select * from t order by id)"),
              c.rows);
    std::string line = r.err.substr(0, r.err.find('\n'));
    EXPECT_NE(line.find(c.said), std::string::npos) << r.err;
    if (!std::string(c.notSaid).empty()) EXPECT_EQ(line.find(c.notSaid), std::string::npos) << r.err;
    EXPECT_NE(test::ReadAll(log).find(c.said), std::string::npos);
  }
}

// The counts say what the database did: rows the table skips are not imported,
// rows an update finds no key for are listed as rejected, and a run the error
// limit ends says which lines it did not read.
TEST_F(ReliabilityTest, CountsSayWhatTheTableHolds) {
  auto rows = [](int count, const char* id = "") {
    std::string text = "id,name,born\r\n";
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + id + ",n" + std::to_string(i) + ",2000-01-01\r\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string table;
    std::string source;
    std::vector<std::string> keys;
    int exit;
    std::string said;      // the summary and the log hold this
    std::string logSays;   // the log's count line holds this
    std::string stored;    // ids in the table afterwards
    int badRows;           // rows in the rejected-rows file
  } cases[] = {
      {"ON CONFLICT IGNORE", "create table t (id integer primary key on conflict ignore, name text, born date);"
       "insert into t values (2, 'old', null), (4, 'old', null)", rows(5), {}, 0,
       "3 rows imported, 2 skipped by the table's ON CONFLICT IGNORE", "2 rows skipped by the table's ON CONFLICT IGNORE",
       "1,2,3,4,5", 0},
      {"trigger ignoring rows", "create table t (id integer primary key, name text, born date);"
       "create trigger odd before insert on t when new.id % 2 = 1 begin select raise(ignore); end", rows(5), {}, 0,
       "2 rows imported, 3 skipped by the table's ON CONFLICT IGNORE", "2 records", "2,4", 0},
      {"update with keys that match nothing", "create table t (id integer primary key, name text, born date);"
       "insert into t values (1, 'old', null), (2, 'old', null), (3, 'old', null)", rows(5),
       {"LoadType=2", "UpdateKey=id"}, 1, "3 rows updated, 2 rows matched no key (lines 5, 6)",
       "2 rows matched no key (lines 5, 6)", "1,2,3", 2},
      {"error limit", "create table t (id integer primary key, name text, born date)", rows(20, "x"),
       {"ErrorsToAllow=3"}, 1, "0 rows imported, 4 rejected", "Maxinum error count (3) exceeded.", "", 4},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string prefix = "count" + std::to_string(++n);
    db = dir.File(prefix + ".db");
    Exec(db, c.table);
    std::string log = dir.File(prefix + ".log");
    std::string csv = dir.Write(prefix + ".csv", c.source);
    auto r = Tabulon({"session=" + Session(prefix + ".ldr", csv, c.keys), "logfile=" + log});
    EXPECT_EQ(r.exitCode, c.exit) << r.err;
    std::string line = r.err.substr(0, r.err.find('\n'));
    EXPECT_NE(line.find(c.said), std::string::npos) << r.err;
    std::string text = test::ReadAll(log);
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_NE(text.find(c.logSays), std::string::npos) << text;
    EXPECT_EQ(Query(db, "select ifnull(group_concat(id), '') from (select id from t order by id)"), c.stored);
    std::string bad = dir.File(prefix + "_bad.txt");
    size_t lines = 0;
    if (FileExists(bad)) {
      std::string body = test::ReadAll(bad);
      lines = static_cast<size_t>(std::count(body.begin(), body.end(), '\n')) + (body.back() == '\n' ? 0 : 1);
    }
    EXPECT_EQ(lines, c.badRows ? static_cast<size_t>(c.badRows) + 1 : 0u) << c.name;
  }
  // The error limit's run says where it stopped and what it did not read.
  std::string text = test::ReadAll(dir.File("count4.log"));
  EXPECT_NE(text.find("stopped after 4 rejected rows (error limit 3): lines 6 to 21 were not read"), std::string::npos)
      << text;
}

// A UTF-16 file cut inside its last character: the value keeps what was read,
// and the log and the summary say that it was cut.
TEST_F(ReliabilityTest, Utf16FileCutInsideACharacterIsSaid) {
  std::string text = "id,name,born\r\n1,Ann,2000-01-01\r\n2,Bob,x";
  std::string bytes = "\xff\xfe";
  for (char ch : text) bytes += std::string{ch, '\0'};
  bytes += 'A';  // half of a character
  std::string csv = dir.Write("cut.csv", bytes);
  Exec(db, "create table c (id integer, name text, note text)");
  std::string log = dir.File("cut.log");
  auto r = Tabulon({"session=" + Session("cut.ldr", csv, {"SourceEncodingName=Unicode", "DestTable=c",
                                                           "DestFields=id#integer##|name#text##|note#text##"}),
                    "logfile=" + log});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Query(db, "select count(*) from c"), "2");
  const std::string said = "the file ends inside a character; the last value was cut";
  EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(said), std::string::npos) << r.err;
  std::string logText = test::ReadAll(log);
  EXPECT_NE(logText.find("[warn]\t" + said), std::string::npos) << logText;
}

// A date of a layout's shape that the calendar does not have is kept as written
// and said, whatever the layout, as a value that fits no layout is.
TEST_F(ReliabilityTest, ImpossibleDatesAreSaidInEveryLayout) {
  struct Case {
    const char* format;
    const char* value;
    const char* stored;
    bool said;
  } cases[] = {
      {"yyyy-mm-dd", "2021-02-30", "2021-02-30", true},
      {"yyyy-mm-dd", "2021-13-01", "2021-13-01", true},
      {"yyyy-mm-dd", "2021-04-31", "2021-04-31", true},
      {"yyyy-mm-dd", "2020-02-29", "2020-02-29", false},
      {"yyyy-mm-dd", "1900-02-29", "1900-02-29", true},
      {"dd.mm.yyyy", "31.02.2021", "31.02.2021", true},
      {"dd/mm/yyyy", "30/02/2021", "30/02/2021", true},
      {"mm/dd/yyyy", "02/30/2021", "02/30/2021", true},
      {"mm/dd/yyyy", "02/29/2024", "2024-02-29", false},
      {"yyyy-mm-dd hh24:mi:ss", "2021-01-01 25:00:00", "2021-01-01 25:00:00", true},
      {"yyyy-mm-dd hh24:mi:ss", "2021-01-01 23:59:59", "2021-01-01 23:59:59", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.value);
    Exec(db, "delete from t");
    std::string csv = dir.Write("dates.csv", std::string("id,name,born\r\n1,a,") + c.value + "\r\n");
    auto r = Tabulon({"session=" + Session("dates.ldr", csv, {std::string("DestFields=id#integer##|name#text##|born#date#") +
                                                                 c.format + "#"})});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Query(db, "select born from t"), c.stored);
    std::string said = std::string("born: 1 value matched no date layout, stored as written (first \"") + c.value + "\")";
    EXPECT_EQ(r.err.find(said) != std::string::npos, c.said) << r.err;
  }
}

// Signs follow one grammar: one minus or plus in front, one minus behind, or
// parentheses around; a number with more is rejected, not read as another number.
TEST_F(ReliabilityTest, NumbersTakeOneSign) {
  Exec(db, "create table n (i integer, r real)");
  struct Case {
    const char* value;
    const char* stored;  // "" when the row is rejected
  } cases[] = {
      {"12", "12|12.0"},     {"-12", "-12|-12.0"},  {"+12", "12|12.0"}, {"12-", "-12|-12.0"}, {"(12)", "-12|-12.0"},
      {"12--", ""},          {"-(12)", ""},         {"+(12)", ""},      {"(-12)", ""},        {"-12-", ""},
      {"(12)-", ""},         {"--12", ""},          {"- 12", ""},       {"+12-", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Exec(db, "delete from n");
    std::string v = c.value;
    std::string csv = dir.Write("signs.csv", "i;r\r\n" + v + ";" + v + "\r\n");
    auto r = Tabulon({"session=" + Session("signs.ldr", csv, {"SourceDelimiter=;", "DestTable=n",
                                                             "DestFields=i#integer##|r#real##"})});
    bool stored = std::string(c.stored) != "";
    EXPECT_EQ(r.exitCode, stored ? 0 : 1) << r.err;
    EXPECT_EQ(Query(db, "select ifnull(group_concat(i || '|' || r), '') from n"), c.stored);
  }
}

// A two-digit year is read within a lifetime: 69 to 99 are 19yy, 00 to 68 20yy,
// unless config.ini sets another pivot.
TEST_F(ReliabilityTest, TwoDigitYearsTakeThePivotsCentury) {
  std::string csv = dir.Write("yy.csv", "id,name,born\r\n1,a,04.03.99\r\n2,b,04.03.68\r\n3,c,04.03.69\r\n4,d,04.03.00\r\n");
  std::string session = Session("yy.ldr", csv, {"DestFields=id#integer##|name#text##|born#date#dd.mm.yy#"});
  struct Case {
    const char* config;  // config.ini's text ("" none)
    const char* stored;
  } cases[] = {
      {"", "1999-03-04,2068-03-04,1969-03-04,2000-03-04"},
      {"[Date]\r\nTwoDigitYearPivot=100\r\n", "2099-03-04,2068-03-04,2069-03-04,2000-03-04"},
      {"[Date]\r\nTwoDigitYearPivot=50\r\n", "1999-03-04,1968-03-04,1969-03-04,2000-03-04"},
      {"[Date]\r\nTwoDigitYearPivot=soon\r\n", "1999-03-04,2068-03-04,1969-03-04,2000-03-04"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    std::string data = dir.File("data" + std::to_string(++n));
    ::mkdir(data.c_str(), 0700);
    ::mkdir((data + "/Tabulon").c_str(), 0700);
    if (*c.config) dir.Write("data" + std::to_string(n) + "/Tabulon/config.ini", c.config);
    Exec(db, "delete from t");
    auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db}, {"XDG_DATA_HOME=" + data}, 300);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Query(db, "select group_concat(born) from (select born from t order by id)"), c.stored);
  }
}

// A file of delimiters alone: rows of empty values, stored as empty values are
// elsewhere (empty texts), in every column the line has.
TEST_F(ReliabilityTest, LinesOfDelimitersAloneAreRowsOfEmptyValues) {
  Exec(db, "create table e (a text, b text, c text)");
  for (std::string line : {",", ",,"}) {
    SCOPED_TRACE(line);
    Exec(db, "delete from e");
    std::string csv = dir.Write("delims.csv", line + "\r\n" + line + "\r\n");
    auto r = Tabulon({"session=" + Session("delims.ldr", csv, {"SourceHeader=0", "DestTable=e",
                                                              "DestFields=a#text##|b#text##|c#text##"})});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Query(db, "select group_concat(ifnull('[' || a || ']', 'NULL') || ifnull('[' || b || ']', 'NULL') || "
                        "ifnull('[' || c || ']', 'NULL'), ';') from e"),
              line == "," ? "[][]NULL;[][]NULL" : "[][][];[][][]");
  }
}

TEST_F(ReliabilityTest, BadSessionFilesRunNothing) {
  std::string csv = Csv("d.csv", 3);
  struct Case {
    const char* name;
    std::string file;
    const char* logPart;
    int exit = 2;  // a session that loads and runs, but whose item fails, exits 1
  } cases[] = {
      {"wrong extension", Session("s.ini", csv), "invalid session file: "},
      {"unparsable field map", Session("f.ldr", csv, {"DestFields=id"}), "TTableDestOptions.LoadFromFile, Parse Fields Error."},
      {"no section", dir.Write("n.ldm", "just text\r\n"), ""},
      {"garbage values", dir.Write("g.ldr", "[Load]\r\nConvertType=\x01\x02\r\nSourceType=Txt\r\nDestType=Nope\r\n"), ""},
      {"1 MB value", Session("m.ldr", csv, {"DestTable=" + std::string(1 << 20, 'x')}), "no such table: xxx", 1},
  };
  for (const auto& c : cases) {
    std::string log = dir.File("bad.log");
    std::remove(log.c_str());
    auto r = Tabulon({"session=" + c.file, "logfile=" + log});
    EXPECT_EQ(r.exitCode, c.exit) << c.name << "\n" << test::ReadAll(log).substr(0, 2000);
    EXPECT_EQ(r.signal, 0) << c.name;
    std::string text = test::ReadAll(log);
    EXPECT_TRUE(text.find("[error]") != std::string::npos || text.find("Convert Failed") != std::string::npos)
        << c.name << ": the log says why\n" << text;
    EXPECT_NE(text.find(c.logPart), std::string::npos) << c.name << "\n" << text;
  }
  EXPECT_EQ(Query(db, "select count(*) from t"), "0");
}

TEST_F(ReliabilityTest, EveryRowFailingKeepsTheLogSmallAndRejectsEveryRow) {
  Exec(db, "drop table t; create table t (id integer primary key, name text check (name not like 'BAD%'), born date)");
  std::string csv = Csv("all_bad.csv", 100000, "BAD");
  auto r = Tabulon({"session=" + Session("bad.ldr", csv), "logfile=" + dir.File("bad.log")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Query(db, "select count(*) from t"), "0");
  EXPECT_LT(FileSize(dir.File("bad.log")), 256u * 1024);
  std::string bad = dir.File("all_bad_bad.txt");
  ASSERT_TRUE(FileExists(bad));
  std::ifstream f(bad, std::ios::binary);
  size_t lines = 0;
  std::string line;
  while (std::getline(f, line)) ++lines;
  EXPECT_EQ(lines, 100001u);  // the header and every row
}

// The number before `word` in the last finish line of a log ("12 records"), 0 when absent.
int64_t LastCount(const std::string& log, const std::string& word) {
  std::regex re("(\\d+) " + word);
  int64_t n = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it) n = std::stoll((*it)[1]);
  return n;
}

// "id,name,born" rows; `row(i)` may replace a row's text (nullptr: the usual one).
std::string Rows(int count, const char* lineEnd = "\r\n", std::function<std::string(int)> row = nullptr) {
  std::string text = std::string("id,name,born") + lineEnd;
  for (int i = 1; i <= count; ++i) {
    std::string r = row ? row(i) : std::string();
    if (r.empty()) r = std::to_string(i) + ",Name " + std::to_string(i) + ",19" + std::to_string(50 + i % 40) + "-0" +
                       std::to_string(1 + i % 9) + "-1" + std::to_string(i % 9);
    text += r + lineEnd;
  }
  return text;
}

TEST_F(ReliabilityTest, EveryRowIsAccountedFor) {
  const std::string kTable = "create table t (id integer primary key, name text, born date)";
  const std::string kLong(300, 'x');
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> keys;  // session keys replacing the defaults
    std::string table = "";         // the target table ("" the usual one)
    std::vector<std::string> args = {};
    int fileLimitBlocks = 0;  // ulimit -f for the run
    int exit = 0;
    const char* cause = "";   // a text the log must hold
    int64_t records = -1;     // rows to account for; -1: those before the line where the import stopped
    bool trapXfsz = true;     // the shell ignores the file-size limit's signal for the run
  };
  const std::vector<Case> cases = {
      {"clean", Rows(50), {}, "", {}, 0, 0, "50 records", 50},
      {"header only", Rows(0), {}, "", {}, 0, 0, "0 records", 0},
      {"CR-only line ends", Rows(20, "\r"), {}, "", {}, 0, 0, "20 records", 20},
      {"CR-only line ends, row window", Rows(20, "\r"), {"LoadRowsType=Part", "SkipRows=5", "LoadRows=10"}, "", {}, 0, 0,
       "10 records", 10},
      {"NUL in the middle", Rows(60, "\r\n", [](int i) { return i == 40 ? std::string("40,a\0b,1990-01-01", 17) : ""; }),
       {}, "", {}, 0, 1, "holds a NUL character at byte", -1},
      {"NUL in the middle, error limit", Rows(60, "\r\n", [](int i) { return i == 40 ? std::string("40,\0", 4) : ""; }),
       {"ErrorsToAllow=3"}, "", {}, 0, 1, "Line 41 of file", -1},
      // The quote makes the last line one value: a row that cannot be converted.
      {"unterminated quote at the end", Rows(5) + "\"6,x,1990-01-01\r\n", {"SourceMultiLine=-1"}, "", {}, 0, 1,
       "Set Value Error, at  Line 7", 6},
      // Blank lines up to the end do not drop the record before them.
      {"unterminated quote, then blank lines", Rows(5) + "\"6,x,1990-01-01\r\n\r\n\r\n", {"SourceMultiLine=-1"}, "",
       {}, 0, 1, "Set Value Error, at  Line 7", 6},
      {"short last row, then a blank line", Rows(5) + "6,Name 6\r\n\r\n", {"SourceMultiLine=-1"}, "", {}, 0, 0,
       "6 records", 6},
      {"stray quotes", Rows(4, "\r\n", [](int i) { return i == 2 ? "2,\"x\"junk,1990-01-01" : i == 3 ? "3,p\"q,1990-01-01" : ""; }),
       {"SourceMultiLine=-1"}, "", {}, 0, 0, "4 records", 4},  // p"q opens no quoted value
      {"rows breaking a constraint",
       Rows(50, "\r\n", [](int i) { return i % 10 == 0 ? std::to_string(i) + ",BAD,1990-01-01" : ""; }), {},
       "create table t (id integer primary key, name text check (name <> 'BAD'), born date)", {}, 0, 1,
       "CHECK constraint failed", 50},
      {"error limit", Rows(10, "\r\n", [](int i) { return i % 2 ? std::to_string(i) + ",BAD,1990-01-01" : ""; }),
       {"ErrorsToAllow=2"}, "create table t (id integer primary key, name text check (name <> 'BAD'), born date)", {}, 0,
       1, "Maxinum error count (2) exceeded.", 5},
      {"unparsable numbers", Rows(10, "\r\n", [](int i) { return i == 4 ? "4x,n,1990-01-01" : ""; }), {}, "", {}, 0, 1,
       "Set Value Error", 10},
      {"disk full", Rows(3000, "\r\n", [&](int i) { return std::to_string(i) + "," + kLong + ",1990-01-01"; }), {}, "",
       {"commit_count=100"}, 400, 1, "rows written from", -1},
      // The limit's signal is not ignored for it: the run itself must not die of it.
      {"file-size limit", Rows(3000, "\r\n", [&](int i) { return std::to_string(i) + "," + kLong + ",1990-01-01"; }),
       {}, "", {"commit_count=100"}, 400, 1, "rows written from", -1, false},
      {"upsert without a unique key", Rows(5), {"LoadType=3", "UpdateKey=name"}, "", {}, 0, 1,
       "has no primary key or unique index on name: update and upsert need one", 0},
      {"one column mapped twice", Rows(5), {"DestFields=id#integer##|name#text##|NAME#text##"}, "", {}, 0, 2,
       "name and NAME name the same column", 0},
      {"positions alone", Rows(5), {"Columns=1|2", "DestFields=id#integer##|name#text##"}, "", {}, 0, 0, "5 records", 5},
      {"missing table", Rows(5), {"DestTable=nope"}, "", {}, 0, 1, "nope", 0},
      // Without a delimiter every line would land whole in the first column.
      {"empty delimiter", Rows(5), {"SourceDelimiter="}, "", {}, 0, 1, "The session's SourceDelimiter is empty", 0},
      {"empty delimiter, one column", Rows(5), {"SourceDelimiter=", "SourceColumnCount=1", "DestFields=name#text##"},
       "create table t (name text)", {}, 0, 0, "5 records", 5},
      {"not a database", Rows(5), {}, "garbage", {}, 0, 2, "not a database", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string prefix = "r" + std::to_string(++n);
    std::string csv = dir.Write(prefix + ".csv", c.source);
    db = dir.File(prefix + ".db");
    if (c.table == "garbage")
      dir.Write(prefix + ".db", std::string(8192, 'g'));
    else
      Exec(db, c.table.empty() ? kTable : c.table);
    std::string log = dir.File(prefix + ".log");
    std::vector<std::string> args = {"session=" + Session(prefix + ".ldr", csv, c.keys), "logfile=" + log,
                                     "sqlite_database=" + db};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test::TRunResult r;
    if (c.fileLimitBlocks) {
      // Files may grow only so far; the signal of that limit is ignored, so
      // writes fail as on a full disk.
      args.insert(args.begin(), {"-c", std::string(c.trapXfsz ? "trap '' XFSZ; " : "trap - XFSZ; ") + "ulimit -f " +
                                           std::to_string(c.fileLimitBlocks) + "; exec \"$0\" \"$@\"",
                                 TABULON_EXE});
      r = test::RunProgram("/bin/sh", args, {}, 300);
    } else {
      r = test::RunProgram(TABULON_EXE, args, {}, 300);
    }
    std::string text = test::ReadAll(log);
    EXPECT_EQ(r.exitCode, c.exit) << text;
    EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    if (c.table == "garbage") continue;
    EXPECT_EQ(Query(db, "pragma integrity_check"), "ok");
    int64_t stored = std::stoll(Query(db, "select count(*) from t"));
    int64_t rejected = LastCount(text, "rows can not convert");
    int64_t notSaved = LastCount(text, "rows not saved");
    int64_t records = c.records;
    if (records < 0) {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(text, m, std::regex("stopped (at|after) Line (\\d+)"))) << text;
      records = std::stoll(m[2]) - 1;  // the header is line 1
    }
    if (c.exit != 2) EXPECT_EQ(LastCount(text, "records"), stored) << text;
    EXPECT_EQ(stored + rejected + notSaved, records) << "stored " << stored << ", rejected " << rejected
                                                     << ", not saved " << notSaved << "\n" << text;
    if (c.exit == 0) EXPECT_EQ(Query(db, "select count(*) from t where name is null"), "0");
  }
}

// Sessions and sources that cannot run: nothing is stored, and the log names the
// file, key or value at fault and what is wrong with it. A session that cannot
// start exits 2; one whose source fails when tried exits 1.
TEST_F(ReliabilityTest, InputsThatCannotRunAreNamedWithTheirFault) {
  std::string csv = Csv("d.csv", 3);
  ::mkdir(dir.File("folder").c_str(), 0700);
  ::mkdir(dir.File("in").c_str(), 0700);
  dir.Write("in/a.csv", "id,name,born\r\n1,x,1990-01-01\r\n");
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  std::string bigFields;
  for (int i = 0; bigFields.size() <= 310000; ++i) bigFields += "f" + std::to_string(i) + "#text##|";
  bigFields.pop_back();
  const std::vector<std::string> folderKeys = {"ConvertType=TxtSetToTable", "SourceType=TxtSet", "SourceFile=",
                                               "Filter=*.csv"};
  auto withFolder = [&](std::vector<std::string> more) {
    std::vector<std::string> keys = folderKeys;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  struct Case {
    const char* name;
    std::string session;
    std::string cause;  // the log must hold this
    int exit = 2;
  } cases[] = {
      {"binary session file", dir.Write("bin.ldr", std::string("\x00\x01\xfe\xff\x10garbage\x00\x7f", 14)),
       "The session file \"" + dir.File("bin.ldr") + "\" holds binary data, not session text: it has no [Load] section."},
      {"empty session file", dir.Write("empty.ldr", ""), "The session file \"" + dir.File("empty.ldr") + "\" is empty."},
      {"text without a section", dir.Write("text.ldr", "SourceFile=" + csv + "\r\n"),
       "The session file \"" + dir.File("text.ldr") + "\" is not a session file: it has no [Load] section."},
      {"[Load] without keys", dir.Write("nokeys.ldr", "[Load]\r\n"),
       "The session file \"" + dir.File("nokeys.ldr") + "\" has no keys in its [Load] section."},
      {".ldm of a one-file SourceType", Session("one.ldm", csv, {"ConvertType=", "SourceType=Txt"}),
       "The session file \"" + dir.File("one.ldm") + "\": \"SourceType\" is \"Txt\", but the conversion type "
       "\"TxtSetToTable\" (from the file's extension) needs \"TxtSet\"."},
      {"folder ConvertType, one-file SourceType", Session("mixed.ldr", csv, {"ConvertType=TxtSetToTable"}),
       "The session file \"" + dir.File("mixed.ldr") + "\": \"SourceType\" is \"Txt\", but the conversion type "
       "\"TxtSetToTable\" needs \"TxtSet\"."},
      {"no SourceFile", Session("nosrc.ldr", "", {}),
       "The session names no source file: \"SourceFile\" is empty or missing in its [Load] section."},
      {"missing DataFolder", Session("nofolder.ldm", "", withFolder({"DataFolder=" + dir.File("nope")})),
       "The source folder \"" + dir.File("nope") + "\" (\"DataFolder\") does not exist."},
      {"no DataFolder key", Session("nodf.ldm", "", withFolder({})),
       "The session names no source folder: \"DataFolder\" is empty or missing."},
      {"filter matching nothing", Session("nomatch.ldm", "", withFolder({"DataFolder=" + dir.File("in"), "Filter=*.tsv"})),
       "No file of the source folder \"" + dir.File("in") + "\" matches the filter \"*.tsv\" (\"Filter\")."},
      {"| in a column name", Session("pipe.ldr", csv, {"DestFields=id#integer##|na|me#text##|born#date##"}),
       "TTableDestOptions.LoadFromFile, Parse Fields Error. \"DestFields\" item 2 of 4, \"na\", has 1 part"},
      {"DestFields over the read limit", Session("big.ldr", csv, {"DestFields=" + bigFields}),
       "TTableDestOptions.LoadFromFile, Parse Fields Error. \"DestFields\" holds " + std::to_string(bigFields.size()) +
       " characters, more than the 307200"},
      {"/dev/zero as source", Session("zero.ldr", "/dev/zero"),
       "Can not read file: /dev/zero is a device, not a regular file", 1},
      {"FIFO as source", Session("fifo.ldr", dir.File("pipe")),
       "Can not read file: " + dir.File("pipe") + " is a named pipe (FIFO), not a regular file", 1},
      {"folder as source", Session("dir.ldr", dir.File("folder")),
       "Can not read file: " + dir.File("folder") + " is a folder, not a regular file", 1},
      {"missing source file", Session("gone.ldr", dir.File("gone.csv")), "Can not find file: " + dir.File("gone.csv"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log = dir.File("why.log");
    std::remove(log.c_str());
    auto r = Tabulon({"session=" + c.session, "logfile=" + log});
    std::string text = test::ReadAll(log);
    EXPECT_EQ(r.exitCode, c.exit) << text;
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(text.find("[error]\t" + c.cause), std::string::npos) << text;
    EXPECT_EQ(text.find("Can not find file: \r"), std::string::npos) << text;
  }
  EXPECT_EQ(Query(db, "select count(*) from t"), "0");
}

}  // namespace
}  // namespace tabulon
