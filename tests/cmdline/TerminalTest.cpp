// What a person at a terminal, or a scheduled job, gets from the tabulon
// executable: misspelled and unknown arguments, a bare session path, the reasons
// of failures on standard error, the summary that stays, the exit statuses,
// signals in the middle of a large import, and no display for the desktop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"

// Declared for posix_spawn below, which passes it on so the started program inherits the test's
// own environment.
extern char** environ;

namespace tabulon {
namespace {

using test::TTempDir;
using test::Query;
using test::Exec;

// Starts tabulon with `args`, its standard error set up by `stderrTo`; -1 when it
// cannot be started.
pid_t SpawnTabulon(std::vector<std::string> args,
                   const std::function<void(posix_spawn_file_actions_t&)>& stderrTo) {
  // argv[0] is "tabulon" whatever path is spawned; the other entries point into the by-value copy
  // `args`, which lives until posix_spawn has returned, and the list ends with the null pointer
  // that exec requires.
  std::vector<char*> argv{const_cast<char*>("tabulon")};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The callback only adds actions; they run in the child before the program starts, so the test's
  // own standard error is left as it is.
  stderrTo(actions);
  pid_t pid = -1;
  // posix_spawn reports failure by its return value, not through pid, so pid is forced back to -1
  // and the callers' ASSERT_GT(pid, 0) catches it.
  if (posix_spawn(&pid, TABULON_EXE, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Standard error into a new file.
std::function<void(posix_spawn_file_actions_t&)> ErrorsTo(const std::string& file) {
  return [file](posix_spawn_file_actions_t& a) {
    // O_TRUNC gives each spawn an empty file, so a later ReadAll sees only this run's messages;
    // the open happens in the child, where the file becomes descriptor 2.
    posix_spawn_file_actions_addopen(&a, 2, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  };
}

// Reused by SetUp and by the loops that drop and recreate the table, so every case begins with the
// same empty people table.
const char* const kPeople = "create table people (id integer primary key, name text, born date)";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = dir.File("shop.db");
    Exec(db, kPeople);
    // A header and three rows with CRLF line ends, so a clean import of this file leaves 3 rows in
    // people.
    csv = dir.Write("people.csv", "id,name,born\r\n1,Ann,1990-01-02\r\n2,Bob,1985-11-30\r\n3,Cy,2001-07-04\r\n");
    session = Session("people.ldr", csv);
    log = dir.File("run.log");
  }
  // Writes a CRLF session file that imports `source` into `table`; passing a table that does not
  // exist, as "nope" below, makes the session's one item fail.
  std::string Session(const std::string& name, const std::string& source, const std::string& table = "people") {
    return dir.Write(name, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + source +
                               "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestTable=" + table +
                               "\r\nLoadType=0\r\nDestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#\r\n");
  }
  // The count comes back as text, so it compares directly with Case::rows and the other string
  // expectations.
  std::string Rows() { return Query(db, "select count(*) from people"); }

  TTempDir dir;
  std::string db, csv, session, log;
};

// Each command line, run from the temporary folder's files: its exit status,
// what standard error must and must not say, what the log must say, and the
// rows the table holds afterwards.
TEST_F(TerminalTest, CommandLines) {
  // Its folder is never made, so this database cannot be opened.
  std::string missingDb = dir.File("nowhere/shop.db");
  std::string script = dir.Write("create.sql", "create table more (id integer);\n");
  // The id "x2" marks the one row meant to be rejected, so a run over this file imports 2 rows and
  // rejects 1.
  std::string badCsv = dir.Write("bad.csv", "id,name,born\r\n1,Ann,1990-01-02\r\nx2,Bob,1985-11-30\r\n3,Cy,2001-07-04\r\n");
  std::string badSession = Session("bad.ldr", badCsv);
  std::string noTable = Session("notable.ldr", csv, "nope");
  std::string other = Session("other.ldr", csv);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> err;  // texts standard error holds
    std::vector<std::string> notErr = {};
    std::string logHas = "";       // a text the log holds ("" no check, "-" nothing written to it)
    // Cases that stop before any import keep the default "0", the empty table the loop below
    // leaves.
    const char* rows = "0";
  };
  // Appended to each error message that points the user at the help text.
  const std::string help = " (see 'tabulon --help')";
  const std::vector<Case> cases = {
      {"clean import", {"session=" + session, "sqlite_database=" + db, "logfile=" + log}, 0,
       {csv + " \u2192 people: 3 rows imported, 00:00:0", "exit status 0: everything ran and succeeded\n"},
       {"tabulon: "}, "exit status 0: everything ran and succeeded", "3"},
      {"bare session path", {session, "sqlite_database=" + db, "logfile=" + log}, 0,
       {"3 rows imported", "exit status 0"}, {"tabulon: "}, "End Convert", "3"},
      {"misspelled session",
       {"sesion=" + session, "sqlite_database=" + db, "logfile=" + log}, 2,
       {"tabulon: unknown parameter 'sesion' \u2014 did you mean 'session'?" + help,
        "tabulon: nothing to run: give session=FILE, workspace=FILE or sql=FILE" + help,
        "exit status 2: nothing could run\n"},
       {}, "[warn]\tunknown parameter 'sesion'"},
      {"misspelled database",
       {"session=" + session, "sqlite_databse=" + db, "logfile=" + log}, 2,
       {"tabulon: unknown parameter 'sqlite_databse' \u2014 did you mean 'sqlite_database'?" + help,
        "tabulon: Can not logon Target DB, no cmd params, no ini values." + help, "exit status 2"},
       {}, "[error]\tCan not logon Target DB, no cmd params, no ini values."},
      {"misspelled log file: the run goes on",
       {"session=" + session, "sqlite_database=" + db, "logfle=" + log}, 0,
       {"tabulon: unknown parameter 'logfle' \u2014 did you mean 'logfile'?" + help, "3 rows imported"}, {}, "-", "3"},
      {"unknown name without a near one",
       {"session=" + session, "sqlite_database=" + db, "colour=blue"}, 0,
       {"tabulon: unknown parameter 'colour'" + help}, {"did you mean"}, "-", "3"},
      {"unknown option", {"--hlep"}, 2, {"tabulon: unknown option '--hlep' \u2014 did you mean '--help'?" + help}},
      {"unknown option beside a session",
       {"--frobnicate", "session=" + session, "sqlite_database=" + db, "logfile=" + log}, 2,
       {"tabulon: unknown option '--frobnicate'" + help, "exit status 2"}, {"did you mean", "imported"},
       "[error]\tunknown option '--frobnicate'"},
      {"bare path of a missing session", {dir.File("gone.ldr"), "sqlite_database=" + db}, 2,
       {"tabulon: session file: " + dir.File("gone.ldr") + " not exists." + help}},
      {"bare argument that is no session", {csv, "sqlite_database=" + db}, 2,
       {"tabulon: '" + csv + "' is neither a name=value parameter nor a .ldr/.ldm session file" + help}},
      {"two bare sessions", {session, other, "sqlite_database=" + db}, 2,
       {"tabulon: more than one session file ('" + other + "')"}, {"imported"}},
      // The log holds what the logon says, as ever; the terminal the real reason.
      {"only a log file", {"logfile=" + log}, 2, {"tabulon: nothing to run"}, {"Can not logon"},
       "[error]\tCan not logon Target DB, no cmd params, no ini values.\r\n"},
      {"session file missing", {"session=" + dir.File("gone.ldr"), "sqlite_database=" + db, "logfile=" + log}, 2,
       {"tabulon: session file: " + dir.File("gone.ldr") + " not exists." + help, "exit status 2: nothing could run"},
       {}, "session file: " + dir.File("gone.ldr") + " not exists."},
      {"database file missing (step 1 of the README)",
       {"sqlite_database=" + missingDb, "dest_sql=" + script, "logfile=" + log}, 2,
       {"tabulon: Can not via cmd login database", missingDb, "exit status 2: nothing could run"}, {}, missingDb},
      {"rejected rows", {"session=" + badSession, "sqlite_database=" + db, "logfile=" + log}, 1,
       {badCsv + " \u2192 people: 2 rows imported, 1 rejected (rejected rows in " + dir.File("bad_bad.txt") + ")",
        "exit status 1: ran, but an item failed or rows were rejected"},
       {"tabulon: "}, "1 rejected (rejected rows in ", "2"},
      {"rejected rows, quiet", {"session=" + badSession, "sqlite_database=" + db, "logfile=" + log, "-q"}, 1,
       {"tabulon: " + badCsv + ": 1 rows rejected (see " + dir.File("bad_bad.txt") + ")"},
       {"exit status", "imported"}, "exit status 1", "2"},
      {"the one item fails", {"session=" + noTable, "sqlite_database=" + db, "logfile=" + log}, 1,
       {"tabulon: " + csv + ": no such table: nope", csv + " \u2192 nope: failed: no such table: nope", "exit status 1"},
       {}, "Convert Failed"},
      {"a failed item, quiet", {"session=" + noTable, "sqlite_database=" + db, "quiet=1"}, 1,
       {"tabulon: " + csv + ": no such table: nope"}, {"exit status", "\u2192"}, "-"},
      {"folder to move files to cannot be made",
       {"session=" + dir.Write("in.ldm", "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\n"
                                          "DataFolder=" + dir.Path() + "\r\nFilter=people.csv\r\nMoveFiles=-1\r\n"
                                          "MoveToFolder=" + csv + "/done\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\n"
                                          "DestTable=people\r\nDestFields=id#integer##|name#text##|born#date##\r\n"),
        "sqlite_database=" + db, "logfile=" + log},
       2, {"tabulon: MoveToFolder \"" + csv + "/done\" does not exist and cannot be created", "exit status 2"}, {},
       "MoveToFolder \"" + csv + "/done\" does not exist and cannot be created"},
      {"--open of a missing file", {"--open", dir.File("gone.csv")}, 2,
       {"tabulon: cannot open '" + dir.File("gone.csv") + "': no such file"}},
      {"--open of a folder", {"--open", dir.Path()}, 2, {"tabulon: cannot open '" + dir.Path() + "': not a file"}},
      {"--open with more arguments", {"--open", csv, "sqlite_database=" + db}, 2,
       {"tabulon: --open takes one file and nothing else" + help}},
      {"--open after other arguments", {"session=" + session, "--open", csv}, 2,
       {"tabulon: --open takes one file and nothing else" + help}, {"imported"}},
      {"script", {"sqlite_database=" + db, "dest_sql=" + script, "logfile=" + log}, 0,
       {script + ": script run", "exit status 0"}, {"tabulon: "}, "end execute sql."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is emptied for each case so its row count belongs to that case alone, and "more",
    // made by the script case, is dropped so that case starts as if it were the first.
    Exec(db, "drop table if exists people; drop table if exists more; " + std::string(kPeople));
    // Removed so the log checks below see only what this case wrote, in particular the "-" check
    // that nothing was written at all.
    std::remove(log.c_str());
    auto r = test::RunProgram(TABULON_EXE, c.args, {}, 120);
    EXPECT_EQ(r.exitCode, c.exit) << r.err;
    for (const auto& e : c.err) EXPECT_NE(r.err.find(e), std::string::npos) << "wanted: " << e << "\n" << r.err;
    for (const auto& e : c.notErr) EXPECT_EQ(r.err.find(e), std::string::npos) << "unwanted: " << e << "\n" << r.err;
    // No case writes to standard output: messages and summaries all belong on standard error.
    EXPECT_EQ(r.out, "");
    if (c.logHas == "-") {
      EXPECT_EQ(test::ReadAll(log), "");
    } else if (!c.logHas.empty()) {
      EXPECT_NE(test::ReadAll(log).find(c.logHas), std::string::npos) << test::ReadAll(log);
    }
    EXPECT_EQ(Rows(), c.rows);
    // The rejected-rows file of the bad.csv cases is removed so a later case cannot pass on an old
    // file.
    std::remove(dir.File("bad_bad.txt").c_str());
  }
}

// Every message on standard error is one line, and the summary lines are the
// log's last lines, word for word.
TEST_F(TerminalTest, SummaryNamesWhatHappenedToTheRowsAndStaysInTheLog) {
  // Nine data rows: Gus is rejected by his id "x7" and Hal by the key 1 that Ann already holds,
  // leaving 6 imported and 2 rejected; Bob's and Cy's dates are the 2 unmatched values, Ed's row
  // is the 1 with an extra value and Di's the 1 padded row.
  std::string odd = dir.Write("odd.csv",
                              "id,name,born\r\n"
                              "1,Ann,1990-01-02\r\n"
                              "2,Bob,31.02.x\r\n"      // no date layout
                              "3,Cy,soon\r\n"          // no date layout either
                              "4,Di\r\n"               // short: padded
                              "5,Ed,1991-05-06,surplus\r\n"  // an extra value
                              "6,Fay,1992-03-04,\r\n"  // a trailing delimiter loses nothing
                              "x7,Gus,1993-01-01\r\n"  // rejected
                              "1,Hal,someday\r\n");    // rejected by the key: its date is not counted
  std::string s = Session("odd.ldr", odd);
  auto r = test::RunProgram(TABULON_EXE, {"session=" + s, "sqlite_database=" + db, "logfile=" + log}, {}, 120);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::string item = odd + " \u2192 people: 6 rows imported, 2 rejected (rejected rows in " + dir.File("odd_bad.txt") +
                     "), born: 2 values matched no date layout, stored as written (first \"31.02.x\"), 1 row with "
                     "extra values dropped, 1 short row padded, 00:00:0";
  EXPECT_NE(r.err.find(item), std::string::npos) << r.err;
  // An unmatched date is stored as written, and a padded row gets null for its missing column.
  EXPECT_EQ(Query(db, "select born from people where id = 2"), "31.02.x");
  EXPECT_EQ(Query(db, "select count(*) from people where id = 4 and born is null"), "1");
  // The summary lines close the log, each as an info line.
  std::string text = test::ReadAll(log);
  std::vector<std::string> errLines;
  // Splits standard error on '\n'; text after the last newline is not kept, so the count also
  // checks that every message ends its line.
  for (size_t p = 0, e; (e = r.err.find('\n', p)) != std::string::npos; p = e + 1) errLines.push_back(r.err.substr(p, e - p));
  // Exactly two lines, the item line and the exit-status line, and nothing else.
  ASSERT_EQ(errLines.size(), 2u) << r.err;
  // The item line must appear in the log after "] [info]" and a tab, ending in CRLF.
  EXPECT_NE(text.find("] [info]\t" + errLines[0] + "\r\n"), std::string::npos) << text;
  // The exit-status line must be the log's very last bytes; the 2 is the CRLF, and the size check
  // keeps the start offset from wrapping below zero.
  EXPECT_TRUE(text.size() > errLines[1].size() + 2 &&
              text.compare(text.size() - errLines[1].size() - 2, std::string::npos, errLines[1] + "\r\n") == 0)
      << text;
}

TEST_F(TerminalTest, WorkspaceSummaryHasALinePerSessionItem) {
  std::string gone = dir.File("gone.ldr");
  std::string noTable = Session("notable.ldr", csv, "nope");
  // One session path per line: one that imports, one that does not exist, one whose table does not
  // exist.
  std::string ws = dir.Write("all.txt", session + "\n" + gone + "\n" + noTable + "\n");
  auto r = test::RunProgram(TABULON_EXE, {"workspace=" + ws, "sqlite_database=" + db}, {}, 120);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Since '.' matches no newline, each ".*" stays within one line, so the regex asks for the three
  // item lines in workspace order and the exit-status line at the very end.
  std::regex order(".*3 rows imported.*\n.*" + std::string("gone\\.ldr: not run\n") +
                   ".*nope: failed: no such table: nope\nexit status 1: .*\n$");
  EXPECT_TRUE(std::regex_search(r.err, order)) << r.err;
  // Only the first session put rows into people.
  EXPECT_EQ(Rows(), "3");
}

// On a terminal the progress line is drawn in place and cleared; the summary
// comes after it and stays on the screen.
TEST_F(TerminalTest, OnATerminalTheSummaryFollowsTheClearedProgressLine) {
  // Enough rows that the import is expected to draw a progress line before it ends.
  std::string rows = "id,name,born\r\n";
  for (int i = 1; i <= 20000; ++i) rows += std::to_string(i) + ",N" + std::to_string(i) + ",1990-01-02\r\n";
  std::string s = Session("many.ldr", dir.Write("many.csv", rows));
  // A pseudo-terminal gives the child a terminal for standard error; O_NOCTTY keeps it from
  // becoming the test's controlling terminal.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // ptsname returns a static buffer, so the name is copied at once.
  std::string slave = ::ptsname(master);
  pid_t pid = SpawnTabulon({"session=" + s, "sqlite_database=" + db}, [&slave](posix_spawn_file_actions_t& a) {
    posix_spawn_file_actions_addopen(&a, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  });
  ASSERT_GT(pid, 0);
  std::string screen;
  char buf[4096];
  // The screen is read before waitpid so the child cannot block on a full terminal buffer; the
  // loop ends when read returns 0 or fails, which on Linux happens with EIO once the child's side
  // is closed.
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) screen.append(buf, static_cast<size_t>(n));
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A carriage return and the ANSI erase-to-end-of-line sequence, which together clear the
  // progress line.
  const std::string clear = "\r\033[K";
  // Progress lines appear after the first clear; the summary must follow the last one.
  size_t first = screen.find(clear), last = screen.rfind(clear);
  ASSERT_NE(first, std::string::npos) << screen;
  EXPECT_NE(screen.find(" rows/s ", first), std::string::npos) << "a progress line was drawn\n" << screen;
  std::string after = screen.substr(last + clear.size());
  EXPECT_EQ(after.find(" rows/s "), std::string::npos) << after;
  // The terminal may turn each "\n" into "\r\n", so both line endings are accepted.
  EXPECT_TRUE(std::regex_search(after, std::regex("^.*many\\.csv \u2192 people: 20000 rows imported, 00:00:\\d\\d\r?\n"
                                                  "exit status 0: everything ran and succeeded\r?\n$")))
      << after;
  EXPECT_EQ(Rows(), "20000");
}

// Standard error a pipe nobody reads any more: the messages are lost, the run is not.
TEST_F(TerminalTest, StandardErrorWithoutAReaderDoesNotEndTheRun) {
  // The read end is closed before the child starts, so every write to its standard error meets a
  // pipe without a reader.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // "colour=blue" is an unknown parameter, so the program is sure to write a message to that pipe
  // while the import itself still runs.
  pid_t pid = SpawnTabulon({"session=" + session, "sqlite_database=" + db, "colour=blue"},
                           [&fds](posix_spawn_file_actions_t& a) { posix_spawn_file_actions_adddup2(&a, fds[1], 2); });
  ASSERT_GT(pid, 0);
  ::close(fds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Ending by a signal, SIGPIPE in particular, fails here before the exit status is read.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Rows(), "3");
}

// Files without rows never reach the row loop where the stop is polled: the
// signal still ends the folder run after the file at hand.
TEST_F(TerminalTest, SignalStopsAFolderOfEmptyFilesBetweenFiles) {
  ::mkdir(dir.File("empty").c_str(), 0755);
  // Header-only files: each gives the run a file to go through but no row.
  for (int i = 1; i <= 1000; ++i) dir.Write("empty/f" + std::to_string(i) + ".csv", "id,name,born\r\n");
  std::string s = dir.Write("empty.ldm", "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\n"
                                         "DataFolder=" + dir.File("empty") + "\r\nFilter=*.csv\r\nSourceDelimiter=,\r\n"
                                         "SourceHeader=-1\r\nDestTable=people\r\n"
                                         "DestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#\r\n");
  std::string errFile = dir.File("err.txt");
  pid_t pid = SpawnTabulon({"session=" + s, "sqlite_database=" + db, "logfile=" + log}, ErrorsTo(errFile));
  ASSERT_GT(pid, 0);
  // Counts "From File: " in the log, which the run writes for the files it goes through.
  auto filesDone = [&] {
    std::string text = test::ReadAll(log);
    size_t n = 0;
    for (size_t p = text.find("From File: "); p != std::string::npos; p = text.find("From File: ", p + 1)) ++n;
    return n;
  };
  // Polls every 5 ms, at most 2000 times, until 20 files are logged, then signals whether or not
  // that count was reached.
  for (int i = 0; i < 2000 && filesDone() < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  // 130 is 128 plus SIGINT's number 2, the shell convention for a run ended by a signal.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  size_t done = filesDone();
  EXPECT_GE(done, 20u);
  // A count below 1000 shows the run stopped between files instead of finishing the folder.
  EXPECT_LT(done, 1000u) << "the files after the signal are not run";
  std::string err = test::ReadAll(errFile);
  EXPECT_NE(err.find("\nstopped by signal: 0 rows kept\nexit status 130: stopped by SIGINT\n"), std::string::npos) << err;
}

TEST_F(TerminalTest, NoDisplayForTheDesktop) {
  // The macro comes from the build; without the desktop this test has nothing to check.
  if (!TABULON_TESTS_WITH_UI) GTEST_SKIP() << "this build has no desktop to start";
  const std::string message = "tabulon: no display to open the desktop window; run 'tabulon --help' for the command line\n";
  struct Case {
    const char* name;
    std::vector<std::string> env;
  } cases[] = {
      {"nothing set", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}},
      {"a display nobody serves", {"DISPLAY=:93", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}},
      {"X forced, no display", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"}},
      {"a Wayland socket that is not there", {"DISPLAY=", "WAYLAND_DISPLAY=wayland-93", "QT_QPA_PLATFORM="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No arguments: the command that opens the desktop window.
    auto r = test::RunProgram(TABULON_EXE, {}, c.env, 60);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 2);
    // Exactly this one line and nothing else, in every case.
    EXPECT_EQ(r.err, message);
  }
}

// The command line starts the desktop executable installed with it; a copy of the
// command alone says what is missing instead of failing silently or crashing, and
// the command line itself still works without it.
TEST_F(TerminalTest, CommandWithoutItsDesktop) {
  // The copy runs from dir/bin, so the desktop it looks for, dir/libexec/tabulon/tabulon-desktop
  // as the expected message shows, does not exist.
  std::string bin = dir.File("bin");
  ::mkdir(bin.c_str(), 0755);
  std::string lonely = bin + "/tabulon";
  {
    std::ifstream in(TABULON_EXE, std::ios::binary);
    std::ofstream out(lonely, std::ios::binary);
    // The streams close at the end of this block, so the copy is complete before chmod and the
    // runs.
    out << in.rdbuf();
  }
  ::chmod(lonely.c_str(), 0755);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--open"}}) {
    // A DISPLAY is set so that the missing desktop, not a missing display, is what the run must
    // report.
    auto r = test::RunProgram(lonely, args, {"DISPLAY=:0"}, 60);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tabulon: the desktop is not installed (no " + dir.File("libexec/tabulon/tabulon-desktop") +
                         "); run 'tabulon --help' for the command line\n");
  }
  auto v = test::RunProgram(lonely, {"--version"}, {}, 60);
  EXPECT_EQ(v.exitCode, 0);
  // rfind from position 0 matches only at the start, so the output must begin with "tabulon ".
  EXPECT_EQ(v.out.rfind("tabulon ", 0), 0u) << v.out;
}

// SIGINT or SIGTERM in the middle of a million rows: the rows up to the stop are
// committed and counted, the log and the summary say so, the status tells which.
// In a folder run into one table the stopped file is not the last one, whose end
// would otherwise commit the table's rows.
TEST_F(TerminalTest, SignalStopsALargeImportKeepingItsRows) {
  ::mkdir(dir.File("in").c_str(), 0755);
  std::string big = dir.File("in/big.csv");
  {
    std::ofstream f(big, std::ios::binary);
    f << "id,name,born\r\n";
    // Dates are built from i, e.g. i = 1 gives 1951-02-11 and i = 9 gives 1959-01-10, all in
    // yyyy-mm-dd layout.
    for (int i = 1; i <= 1000000; ++i) f << i << ",Name " << i << ",19" << 50 + i % 40 << "-0" << 1 + i % 9 << "-1" << i % 9 << "\r\n";
  }
  // A second file in the folder run: if it shows up in the summary, the run went on after the
  // stop.
  dir.Write("in/later.csv", "id,name,born\r\n2000001,Zed,1999-09-09\r\n");
  std::string one = Session("big.ldr", big);
  std::string folder = dir.Write("in.ldm", "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\n"
                                           "DataFolder=" + dir.File("in") + "\r\nFilter=*.csv\r\nSourceDelimiter=,\r\n"
                                           "SourceHeader=-1\r\nDestTable=people\r\nLoadType=0\r\n"
                                           "DestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#\r\n");
  struct Case {
    int signal;
    int exit;
    const char* name;
    std::string session;
  } cases[] = {{SIGINT, 130, "SIGINT", one}, {SIGTERM, 143, "SIGTERM", one}, {SIGINT, 130, "SIGINT", folder}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (" " + c.session));
    std::remove(db.c_str());  // a fresh file, whose size tells when rows arrive
    Exec(db, kPeople);
    std::remove(log.c_str());
    std::string errFile = dir.File("err.txt");
    pid_t pid = SpawnTabulon({"session=" + c.session, "sqlite_database=" + db, "logfile=" + log}, ErrorsTo(errFile));
    ASSERT_GT(pid, 0);
    // Signal once rows are arriving, well before the end.
    for (int i = 0; i < 1200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      // Checks every 25 ms, at most 1200 times, for the database to pass 2 MiB, the sign that rows
      // are being written; the signal is sent after this loop either way.
      if (FileExists(db) && FileSize(db) > 2 * 1024 * 1024) break;
    }
    ::kill(pid, c.signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.exit);
    std::string err = test::ReadAll(errFile);
    std::smatch m;
    // The count the summary reports is what the table, the item line and the log are then checked
    // against.
    ASSERT_TRUE(std::regex_search(err, m, std::regex("\nstopped by signal: (\\d+) rows kept\n"))) << err;
    long kept = std::stol(m[1]);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 1000000);
    // The interrupted run must not leave the database file damaged.
    EXPECT_EQ(Query(db, "pragma integrity_check"), "ok");
    EXPECT_EQ(Rows(), std::to_string(kept)) << "every row counted as kept is in the table, no other";
    // The item line names the stopped file with the same count and says it was stopped.
    EXPECT_NE(err.find(big + " \u2192 people: " + std::to_string(kept) + " rows imported (stopped by signal)"),
              std::string::npos) << err;
    EXPECT_EQ(err.find("later.csv"), std::string::npos) << "nothing runs after the stop\n" << err;
    EXPECT_NE(err.find("exit status " + std::to_string(c.exit) + ": stopped by " + c.name + "\n"), std::string::npos)
        << err;
    std::string text = test::ReadAll(log);
    // The log carries a "Stopped" line and the same count as an info line, each ending in CRLF.
    EXPECT_NE(text.find("] Stopped\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] [info]\tstopped by signal: " + std::to_string(kept) + " rows kept\r\n"), std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace tabulon
