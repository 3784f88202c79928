// Resuming a stopped import: a run killed at random moments (SIGKILL, some of
// them inside a commit) and resumed each time until it finishes leaves exactly
// what one uninterrupted run leaves — the table, the rejected-rows files and the
// counts — for one file and for a folder; a changed source is refused; a finished
// import has nothing to resume; replace mode keeps what the stopped run stored;
// runs that write no checkpoint.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "common/Compressors.h"
#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"

extern char** environ;

namespace tabulon {
namespace {

using test::Exec;
using test::Query;
using test::TTempDir;

struct TProcess {
  pid_t pid = 0;
  std::string errFile;
};

// Starts tabulon with standard error into a file (and standard input from one).
TProcess Start(const std::vector<std::string>& args, const std::string& errFile, const std::string& inFile = "") {
  std::vector<std::string> all = {"tabulon"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!inFile.empty()) posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
  TProcess p;
  p.errFile = errFile;
  EXPECT_EQ(posix_spawn(&p.pid, TABULON_EXE, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return p;
}

// Waits for the process; answers its exit status, or -signal.
int Wait(const TProcess& p) {
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

class ResumeTest : public ::testing::Test {
 protected:
  // Rows id,name,born; every 97th id is no number (rejected as its value is
  // set), every 89th name is "null" (NULL: the table's NOT NULL rejects it as it
  // is written).
  static std::string Rows(int first, int count) {
    std::string text = "id,name,born\r\n";
    for (int i = first; i < first + count; ++i) {
      std::string id = i % 97 == 0 ? "x" + std::to_string(i) : std::to_string(i);
      std::string name = i % 89 == 0 ? "null" : "name " + std::to_string(i);
      text += id + "," + name + "," + std::to_string(1950 + i % 70) + "-0" + std::to_string(1 + i % 9) + "-1" +
              std::to_string(i % 9) + "\r\n";
    }
    return text;
  }
  std::string Session(const std::string& name, std::vector<std::string> keys) {
    std::vector<std::string> all = {"DestType=Table", "SourceDelimiter=,", "SourceQuotedBy=\"", "SourceHeader=-1",
                                    "DestTable=t", "DestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#",
                                    "ErrorsToAllow=0"};
    bool hasLoadType = false;
    for (const auto& k : keys) hasLoadType = hasLoadType || k.rfind("LoadType=", 0) == 0;
    if (!hasLoadType) all.push_back("LoadType=0");
    all.insert(all.end(), keys.begin(), keys.end());
    std::string text = "[Load]\r\n";
    for (const auto& k : all) text += k + "\r\n";
    return dir.Write(name, text);
  }
  std::string OneFileSession(const std::string& name, const std::string& csv, std::vector<std::string> more = {}) {
    std::vector<std::string> keys = {"ConvertType=TxtToTable", "SourceType=Txt", "SourceFile=" + csv};
    keys.insert(keys.end(), more.begin(), more.end());
    return Session(name, keys);
  }
  std::string FolderSession(const std::string& name, const std::string& folder) {
    return Session(name, {"ConvertType=TxtSetToTable", "SourceType=TxtSet", "DataFolder=" + folder, "Filter=*.csv",
                          "Recursive=0"});
  }
  static std::string NewDb(const std::string& path) {
    Exec(path, "create table t (id integer, name text not null, born date)");
    return path;
  }
  // The table in the order the rows went in: a row doubled or missing shows. The
  // rows are given by their count and a digest, so that a failure stays readable.
  static std::string Table(const std::string& db) {
    std::string rows = Query(db, "select count(*) || ' rows, ' || group_concat(r, ';') from (select id || '|' || name || "
                                 "'|' || born as r from t order by rowid)");
    size_t cut = rows.find(", ");
    return rows.substr(0, cut) + ", digest " + std::to_string(std::hash<std::string>{}(rows));
  }
  // When the file last changed (nanoseconds), or -1.
  static int64_t Changed(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  static std::string Checkpoints(const std::string& db) {
    std::string exists = Query(db, "select count(*) from sqlite_master where name = 'tabulon_resume'");
    return exists == "1" ? Query(db, "select count(*) from tabulon_resume") : "no table";
  }
  // The counts of each item's summary line ("... → t: 123 rows imported, 4 rejected").
  static std::vector<std::string> Counts(const std::string& err) {
    std::vector<std::string> counts;
    std::regex line(R"(→ t: (\d+ rows? imported(, \d+ rejected)?))");
    for (std::sregex_iterator i(err.begin(), err.end(), line), end; i != end; ++i) counts.push_back((*i)[1]);
    return counts;
  }

  // The checkpoint row as text ("" when there is none).
  static std::string Checkpoint(const std::string& db) {
    if (Checkpoints(db) != "1") return std::string();
    return Query(db, "select item || ':' || records || ':' || byte_offset || ':' || stored from tabulon_resume");
  }

  // Kills the session's runs at random moments and resumes until one finishes;
  // answers the standard error of the run that finished (empty when the kill
  // came after its last commit, which removes the checkpoint with the import
  // done: there is nothing to go on with). A kill counts when the run it ended
  // had committed (its checkpoint moved on). Each run is killed a random moment
  // after it first wrote to the database, so the kills land among its commits —
  // where the rows, the checkpoint and the rejected rows are written — and some
  // inside one, however slow the machine is.
  std::string KillAndResume(const std::string& session, const std::string& db, double uninterruptedMs, int& kills) {
    const int wanted = 20;
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> spread(0.0, 0.05 * uninterruptedMs);
    kills = 0;
    int attempts = 0;
    for (int run = 0; run < 600; ++run) {
      // A run killed before its first commit leaves nothing to resume: it starts again.
      const std::string before = Checkpoint(db);
      std::vector<std::string> args = {"session=" + session, "sqlite_database=" + db, "commit_count=150"};
      if (!before.empty()) args.push_back("resume=1");
      TProcess p = Start(args, dir.File("err.txt"));
      const bool kill = kills < wanted && attempts < 400;
      int status = 0;
      bool ended = false;
      if (kill) {
        ++attempts;
        const int64_t was = Changed(db);
        for (int i = 0; i < 50000 && Changed(db) == was; ++i) {
          int raw = 0;
          if (::waitpid(p.pid, &raw, WNOHANG) == p.pid) {
            status = WIFSIGNALED(raw) ? -WTERMSIG(raw) : WEXITSTATUS(raw);
            ended = true;
            break;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!ended) {
          std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(spread(random) * 1000)));
          ::kill(p.pid, SIGKILL);
        }
      }
      if (!ended) status = Wait(p);
      if (status == -SIGKILL) {
        EXPECT_EQ(Query(db, "pragma integrity_check"), "ok");
        if (Checkpoint(db).empty() && Query(db, "select count(*) from t") != "0") {
          if (kills >= wanted) return std::string();
          // Killed after the last commit: the import is done before enough kills
          // landed. It starts over.
          Exec(db, "delete from t");
          continue;
        }
        if (Checkpoint(db) != before) ++kills;
        continue;
      }
      std::string err = test::ReadAll(p.errFile);
      EXPECT_TRUE(status == 0 || status == 1) << status << "\n" << err;
      return err;
    }
    ADD_FAILURE() << "the import never finished";
    return std::string();
  }

  TTempDir dir;
};

class ResumeSourceTest : public ResumeTest, public ::testing::WithParamInterface<bool> {};

// A compressed file is resumed by passing over the records before the checkpoint.
TEST_P(ResumeSourceTest, KilledAtRandomMomentsAndResumedEqualsOneRun) {
  const bool packed = GetParam();
  std::string csv = packed ? dir.Write("in.csv.gz", test::Gzip(Rows(1, 40000))) : dir.Write("in.csv", Rows(1, 40000));
  std::string session = OneFileSession("in.ldr", csv);
  std::string bad = dir.File("in_bad.txt");

  std::string once = NewDb(dir.File("once.db"));
  auto begin = std::chrono::steady_clock::now();
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + once, "commit_count=150"}, {}, 600);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  ASSERT_EQ(r.exitCode, 1) << r.err;
  const std::string table = Table(once), badRows = test::ReadAll(bad);
  const std::vector<std::string> counts = Counts(r.err);
  ASSERT_EQ(counts.size(), 1u) << r.err;
  ASSERT_FALSE(badRows.empty());
  EXPECT_EQ(Checkpoints(once), "no table") << "a finished import leaves no trace";
  ::unlink(bad.c_str());

  std::string resumed = NewDb(dir.File("resumed.db"));
  int kills = 0;
  std::string err = KillAndResume(session, resumed, ms, kills);
  EXPECT_GE(kills, 20);
  EXPECT_EQ(Table(resumed), table);
  EXPECT_EQ(test::ReadAll(bad), badRows);
  if (!err.empty()) EXPECT_EQ(Counts(err), counts) << err;
  EXPECT_EQ(Checkpoints(resumed), "no table");
}

INSTANTIATE_TEST_SUITE_P(PlainAndGzip, ResumeSourceTest, ::testing::Bool());

TEST_F(ResumeTest, FolderKilledAtRandomMomentsAndResumedEqualsOneRun) {
  ::mkdir(dir.File("in").c_str(), 0700);
  std::vector<std::string> files;
  for (int k = 0; k < 3; ++k) files.push_back(dir.Write("in/f" + std::to_string(k) + ".csv", Rows(1 + k * 50000, 15000)));
  std::string session = FolderSession("in.ldm", dir.File("in"));

  std::string once = NewDb(dir.File("once.db"));
  auto begin = std::chrono::steady_clock::now();
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + once, "commit_count=150"}, {}, 600);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  ASSERT_EQ(r.exitCode, 1) << r.err;
  const std::string table = Table(once);
  std::vector<std::string> badRows;
  for (const auto& f : files) {
    std::string bad = ChangeFileExt(f, "") + "_bad.txt";
    badRows.push_back(test::ReadAll(bad));
    ASSERT_FALSE(badRows.back().empty());
    ::unlink(bad.c_str());
  }
  const std::vector<std::string> counts = Counts(r.err);
  ASSERT_EQ(counts.size(), 3u) << r.err;

  std::string resumed = NewDb(dir.File("resumed.db"));
  int kills = 0;
  std::string err = KillAndResume(session, resumed, ms, kills);
  EXPECT_GE(kills, 20);
  EXPECT_EQ(Table(resumed), table);
  for (size_t k = 0; k < files.size(); ++k)
    EXPECT_EQ(test::ReadAll(ChangeFileExt(files[k], "") + "_bad.txt"), badRows[k]) << files[k];
  // The run that finished reports the files it went on with, with the counts of
  // the whole import of each.
  if (!err.empty()) {
    std::vector<std::string> last = Counts(err);
    ASSERT_FALSE(last.empty()) << err;
    EXPECT_TRUE(std::equal(last.rbegin(), last.rend(), counts.rbegin())) << err;
  }
  EXPECT_EQ(Checkpoints(resumed), "no table");
}

class ResumeStopTest : public ResumeTest {
 protected:
  // Runs the session and stops it with SIGTERM once rows are committed; answers
  // its standard error.
  std::string RunAndStop(const std::string& session, const std::string& db, std::vector<std::string> more = {},
                         const std::string& input = "") {
    std::vector<std::string> args = {"session=" + session, "sqlite_database=" + db, "commit_count=100"};
    args.insert(args.end(), more.begin(), more.end());
    return Stop(args, db, input);
  }
  std::string Stop(const std::vector<std::string>& args, const std::string& db, const std::string& input = "") {
    TProcess p = Start(args, dir.File("stop.txt"), input);
    for (int i = 0; i < 2000 && FileSize(db) < 64 * 1024; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(p.pid, SIGTERM);
    int status = Wait(p);
    std::string err = test::ReadAll(p.errFile);
    EXPECT_EQ(status, 143) << err;
    return err;
  }
};

TEST_F(ResumeStopTest, StoppedRunSaysHowToGoOnAndResumingFinishesIt) {
  std::string csv = dir.Write("in.csv", Rows(1, 100000));
  std::string session = OneFileSession("in.ldr", csv);
  std::string once = NewDb(dir.File("once.db"));
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + once}, {}, 600);
  ASSERT_EQ(r.exitCode, 1) << r.err;

  std::string db = NewDb(dir.File("t.db"));
  std::string err = RunAndStop(session, db);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(err, m, std::regex(R"(stopped at line ([\d,]+); run again with resume=1 to continue)")))
      << err;
  EXPECT_EQ(Checkpoints(db), "1");
  auto again = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db, "resume=1"}, {}, 600);
  EXPECT_EQ(again.exitCode, 1) << again.err;
  EXPECT_EQ(Table(db), Table(once));
  EXPECT_EQ(Counts(again.err), Counts(r.err));
  // Done: a further resume has nothing to go on from.
  auto more = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db, "resume=1"}, {}, 60);
  EXPECT_EQ(more.exitCode, 2) << more.err;
  EXPECT_NE(more.err.find("nothing to resume"), std::string::npos) << more.err;
  EXPECT_EQ(Table(db), Table(once));
}

TEST_F(ResumeStopTest, PipedInputResumedWithTheSameDataFinishesAndOtherDataIsRefused) {
  std::string csv = dir.Write("in.csv", Rows(1, 100000));
  std::string session = OneFileSession("in.ldr", "-");
  std::string once = NewDb(dir.File("once.db"));
  ASSERT_EQ(test::RunProgram(TABULON_EXE, {"session=" + OneFileSession("file.ldr", csv), "sqlite_database=" + once}, {},
                             600)
                .exitCode,
            1);
  std::string db = NewDb(dir.File("t.db"));
  RunAndStop(session, db, {}, csv);
  ASSERT_EQ(Checkpoints(db), "1");
  const std::string stopped = Table(db);
  // Other data on standard input: refused, nothing written, the checkpoint kept.
  std::string shorter = dir.Write("short.csv", Rows(1, 500));
  TProcess p = Start({"session=" + session, "sqlite_database=" + db, "resume=1"}, dir.File("other.txt"), shorter);
  EXPECT_EQ(Wait(p), 1);
  std::string err = test::ReadAll(p.errFile);
  EXPECT_NE(err.find("Standard input is not what the stopped run read: it ends before line"), std::string::npos) << err;
  EXPECT_EQ(Table(db), stopped);
  EXPECT_EQ(Checkpoints(db), "1");
  // The same data again: the import finishes as one run would have.
  p = Start({"session=" + session, "sqlite_database=" + db, "resume=1"}, dir.File("same.txt"), csv);
  EXPECT_EQ(Wait(p), 1) << test::ReadAll(p.errFile);
  EXPECT_EQ(Table(db), Table(once));
  EXPECT_EQ(Checkpoints(db), "no table");
}

TEST_F(ResumeStopTest, TheOneCommandImportGoesOnWithResume) {
  std::string csv = dir.Write("in.csv", Rows(1, 100000));
  std::string once = NewDb(dir.File("once.db"));
  auto r = test::RunProgram(TABULON_EXE, {"import", csv, once, "-t", "t"}, {}, 600);
  ASSERT_EQ(r.exitCode, 1) << r.err;
  std::string db = NewDb(dir.File("t.db"));
  std::string err = Stop({"import", csv, db, "-t", "t", "--commit", "100"}, db);
  EXPECT_NE(err.find("run the same command again with --resume to continue"), std::string::npos) << err;
  ASSERT_EQ(Checkpoints(db), "1");
  auto again = test::RunProgram(TABULON_EXE, {"import", csv, db, "-t", "t", "--resume"}, {}, 600);
  EXPECT_EQ(again.exitCode, 1) << again.err;
  EXPECT_EQ(Table(db), Table(once));
  EXPECT_EQ(Counts(again.err), Counts(r.err));
  EXPECT_EQ(Checkpoints(db), "no table");
}

TEST_F(ResumeStopTest, ChangedSourceIsRefusedAndTheTableLeftAsItWas) {
  std::string csv = dir.Write("in.csv", Rows(1, 100000));
  std::string session = OneFileSession("in.ldr", csv);
  std::string db = NewDb(dir.File("t.db"));
  RunAndStop(session, db);
  const std::string before = Table(db);
  {
    std::ofstream f(csv, std::ios::app | std::ios::binary);
    f << "999999,late,2001-01-01\r\n";
  }
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db, "resume=1"}, {}, 60);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("is not the one the stopped run read: its size changed from"), std::string::npos) << r.err;
  EXPECT_EQ(Table(db), before);
  EXPECT_EQ(Checkpoints(db), "1") << "the checkpoint stays for the file as it was";
}

TEST_F(ResumeStopTest, ReplaceModeResumedKeepsTheRowsAlreadyStored) {
  std::string csv = dir.Write("in.csv", Rows(1, 100000));
  std::string session = OneFileSession("in.ldr", csv, {"LoadType=1"});
  std::string once = NewDb(dir.File("once.db"));
  Exec(once, "insert into t values (-1, 'old', null)");
  ASSERT_EQ(test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + once}, {}, 600).exitCode, 1);

  std::string db = NewDb(dir.File("t.db"));
  Exec(db, "insert into t values (-1, 'old', null)");
  RunAndStop(session, db);
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db, "resume=1"}, {}, 600);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(Table(db), Table(once));
}

// What the reader noticed (short rows padded, extra values dropped) before the
// stop is part of the item's report after
// the resume: the resumed run's summary names the same figures as one run's —
// also when the checkpoint table was made by a version without those columns.
TEST_F(ResumeStopTest, TheReaderNotesOfTheStoppedRunAreInTheResumedReport) {
  std::string csv = dir.Write("notes.csv", test::RowsWithReaderNotes(100000));
  std::string session = OneFileSession("notes.ldr", csv);
  std::string once = NewDb(dir.File("once.db"));
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + once}, {}, 600);
  auto notes = [](const std::string& err) {
    std::smatch m;
    // Without the elapsed time at its end.
    return std::regex_search(err, m, std::regex(R"((→ t: [^\n]*?)(, [\d:]+)?\n)")) ? m.str(1) : std::string();
  };
  const std::string whole = notes(r.err);
  ASSERT_NE(whole.find("short rows padded"), std::string::npos) << r.err;
  ASSERT_NE(whole.find("with extra values dropped"), std::string::npos) << r.err;
  for (bool oldTable : {false, true}) {
    SCOPED_TRACE(oldTable ? "checkpoint table of an earlier version" : "checkpoint table of this version");
    std::string db = NewDb(dir.File(oldTable ? "old.db" : "new.db"));
    RunAndStop(session, db);
    ASSERT_EQ(Checkpoints(db), "1");
    ASSERT_NE(Query(db, "select padded_rows from tabulon_resume"), "0") << "stopped before any short row";
    if (oldTable) {
      // As the first version made it: without the notes' columns.
      Exec(db, "create table r as select session, item_index, item, item_size, item_mtime, item_hash, records, lines, "
               "byte_offset, stored, rejected, not_saved, skipped, no_key, bad_file, bad_file_size from tabulon_resume; "
               "drop table tabulon_resume; alter table r rename to tabulon_resume");
    }
    auto again = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db, "resume=1"}, {}, 600);
    EXPECT_EQ(again.exitCode, r.exitCode) << again.err;
    EXPECT_EQ(Table(db), Table(once));
    if (!oldTable) EXPECT_EQ(notes(again.err), whole) << again.err;
  }
}

TEST_F(ResumeStopTest, RunsThatWriteNoCheckpoint) {
  std::string csv = dir.Write("in.csv", Rows(1, 100000));
  struct TCase {
    const char* name;
    std::vector<std::string> sessionKeys;
    std::vector<std::string> args;
  } cases[] = {
      {"resumable=0 on the command line", {}, {"resumable=0"}},
      {"Resumable=0 in the session", {"Resumable=0"}, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string session = OneFileSession("s" + std::to_string(++n) + ".ldr", csv, c.sessionKeys);
    std::string db = NewDb(dir.File("t" + std::to_string(n) + ".db"));
    std::string err = RunAndStop(session, db, c.args);
    EXPECT_EQ(Checkpoints(db), "no table");
    EXPECT_EQ(err.find("resume=1"), std::string::npos) << err;
  }
  // One transaction: killed, it keeps nothing, so there is nothing to resume.
  std::string session = OneFileSession("one.ldr", csv);
  std::string db = NewDb(dir.File("one.db"));
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db, "commit_count=0"}, {}, 600);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(Checkpoints(db), "no table");
}

}  // namespace
}  // namespace tabulon
