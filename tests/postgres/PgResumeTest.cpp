// Resuming an import into PostgreSQL: a run killed at random moments (SIGKILL,
// some of them inside a commit) or stopped (SIGTERM) and resumed until it
// finishes leaves exactly what one uninterrupted run leaves — the table, the
// rejected-rows file and the counts. The checkpoint table lives in the session's
// schema, commits with the rows and goes with its last row.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <regex>
#include <thread>

#include "PgTestServer.h"
#include "common/TestUtil.h"

extern char** environ;

namespace tabulon {
namespace {

using test::PgExec;
using test::PgValue;
using test::TPgSchema;
using test::TPgServer;
using test::TTempDir;

class PgResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TPgServer::Ready()) GTEST_SKIP() << "no test server: run scripts/pg-test-server.sh start and eval its env";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    schema = std::make_unique<TPgSchema>(std::string("t_") + info->name());
    for (const char* table : {"once", "t", "empty"})
      PgExec("CREATE TABLE " + schema->Table(table) + " (id integer, name text NOT NULL, born date)");
  }

  // Rows id,name,born; every 97th id is no number (rejected as its value is
  // set), every 89th name is "null" (NULL: the table's NOT NULL refuses it
  // inside a COPY group).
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
  std::string Session(const std::string& name, const std::string& csv, const std::string& table) {
    return SessionOf(name, "ConvertType=TxtToTable\r\nSourceType=Txt\r\nSourceFile=" + csv, table);
  }
  std::string FolderSession(const std::string& name, const std::string& folder, const std::string& table) {
    return SessionOf(name,
                     "ConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDataFolder=" + folder +
                         "\r\nFilter=*.csv\r\nRecursive=0",
                     table);
  }
  std::string SessionOf(const std::string& name, const std::string& source, const std::string& table) {
    std::string text = "[Load]\r\n" + source + "\r\nDestType=Table" +
                       "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestTable=" + table +
                       "\r\nDestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#\r\nLoadType=0\r\nErrorsToAllow=0\r\n";
    return dir.Write(name, text);
  }
  std::vector<std::string> Args(const std::string& session) {
    return {"session=" + session, "pg_schema=" + schema->Name(), "commit_count=150", "pg_appname=" + AppName()};
  }
  // The server's session of a killed run ends when the server has read what the
  // run sent (a COMMIT may still have been on its way): until then the table is
  // not what the run left.
  void WaitForServerSessionsToEnd() {
    for (int i = 0; i < 500; ++i) {
      if (PgValue("SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + AppName() + "'") == "0") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the killed run's server session did not end";
  }
  std::string AppName() const { return "resume_" + schema->Name(); }
  // Starts tabulon, standard error into a file.
  pid_t Start(std::vector<std::string> args) {
    args.insert(args.begin(), "tabulon");
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("PG", 0) != 0) envs.emplace_back(*e);
    for (const std::string& e : {"PGHOST=" + TPgServer::Socket(), "PGPORT=" + TPgServer::Port(),
                                 std::string("PGUSER=tabulon"), std::string("PGDATABASE=postgres")})
      envs.push_back(e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string err = dir.File("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, TABULON_EXE, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // The exit status, or -signal.
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }
  std::string Err() { return test::ReadAll(dir.File("err.txt")); }

  // The table's rows by count and digest, in key order: a row doubled or
  // missing shows.
  std::string Table(const std::string& table) {
    return PgValue("SELECT count(*) || ' rows, digest ' || COALESCE(md5(string_agg(id || '|' || name || '|' || born, "
                   "';' ORDER BY id, name)), '') FROM " + schema->Table(table));
  }
  std::string Checkpoint() {
    std::string table = schema->Table("tabulon_resume");
    if (PgValue("SELECT to_regclass('" + table + "') IS NOT NULL") != "t") return std::string();
    return PgValue("SELECT string_agg(records || ':' || byte_offset || ':' || stored, ',') FROM " + table);
  }
  static std::vector<std::string> Counts(const std::string& err) {
    std::vector<std::string> counts;
    std::regex line(R"(→ \w+: (\d+ rows? imported(, \d+ rejected)?))");
    for (std::sregex_iterator i(err.begin(), err.end(), line), end; i != end; ++i) counts.push_back((*i)[1]);
    return counts;
  }

  // Kills the session's runs at random moments (SIGKILL) and resumes each
  // time. A chain of runs ends when one finishes: the table, the rejected-rows
  // files and the counts must be those of one uninterrupted run; until at
  // least 20 kills have landed after a commit, a new chain starts.
  void KillAndResume(const std::string& session, double ms, const std::string& once,
                     const std::vector<std::string>& bads, const std::vector<std::string>& badRows,
                     const std::vector<std::string>& counts) {
    int chains = 0;
    auto restart = [&] {
      ++chains;
      EXPECT_EQ(Checkpoint(), "");
      PgExec("TRUNCATE " + schema->Table("t"));
      for (const std::string& bad : bads) ::unlink(bad.c_str());
    };
    auto sameBadRows = [&] {
      for (size_t k = 0; k < bads.size(); ++k) EXPECT_EQ(test::ReadAll(bads[k]), badRows[k]) << bads[k];
    };
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> spread(0.0, 0.05 * ms);
    double base = 0;
    int kills = 0, attempts = 0;
    for (int run = 0; run < 400; ++run) {
      const std::string before = Checkpoint();
      std::vector<std::string> args = Args(session);
      if (!before.empty()) args.push_back("resume=1");
      pid_t pid = Start(args);
      ++attempts;
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>((base + spread(random)) * 1000)));
      ::kill(pid, SIGKILL);
      int status = Wait(pid);
      if (status == -SIGKILL) {
        WaitForServerSessionsToEnd();
        const std::string after = Checkpoint();
        if (after.empty() && Table("t") != Table("empty")) {
          // Killed after its last commit: the import is whole, its summary lost.
          ++kills;
          EXPECT_EQ(Table("t"), once);
          sameBadRows();
          restart();
          base = std::max(0.0, base - 0.05 * ms);
        } else if (after != before) {
          // A kill counts when the run it ended had committed; the moments move
          // later until kills land among the commits.
          ++kills;
          base = std::max(0.0, base - 0.01 * ms);
        } else {
          base += 0.02 * ms;
        }
      } else {
        std::string err = Err();
        EXPECT_EQ(status, 1) << err;
        EXPECT_EQ(Table("t"), once);
        sameBadRows();
        // The run that finished reports the files it went on with, with the
        // counts of the whole import of each.
        std::vector<std::string> last = Counts(err);
        EXPECT_FALSE(last.empty()) << err;
        EXPECT_TRUE(last.size() <= counts.size() && std::equal(last.rbegin(), last.rend(), counts.rbegin())) << err;
        restart();
        base = std::max(0.0, base - 0.05 * ms);
      }
      if (kills >= 20 && chains > 0) break;
    }
    EXPECT_GE(kills, 20);
    EXPECT_GE(chains, 1);
    std::printf("%d counted kills of %d runs, %d imports finished\n", kills, attempts, chains);
  }

  std::unique_ptr<TPgSchema> schema;
  TTempDir dir;
};

TEST_F(PgResumeTest, KilledAtRandomMomentsAndResumedEqualsOneRun) {
  std::string csv = dir.Write("in.csv", Rows(1, 40000));
  std::string bad = dir.File("in_bad.txt");
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start(Args(Session("once.ldr", csv, "once")))), 1) << Err();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  const std::string once = Table("once"), badRows = test::ReadAll(bad);
  const std::vector<std::string> counts = Counts(Err());
  ASSERT_EQ(counts.size(), 1u) << Err();
  ASSERT_NE(badRows.find("\"89\",\"null\",\"1969-09-18\""), std::string::npos) << "a row the server refused is among the rejected";
  EXPECT_EQ(Checkpoint(), "") << "a finished import leaves no checkpoint table";
  ::unlink(bad.c_str());

  KillAndResume(Session("in.ldr", csv, "t"), ms, once, {bad}, {badRows}, counts);
}

TEST_F(PgResumeTest, FolderKilledAtRandomMomentsAndResumedEqualsOneRun) {
  ::mkdir(dir.File("in").c_str(), 0700);
  std::vector<std::string> bads, badRows;
  for (int k = 0; k < 3; ++k) {
    dir.Write("in/f" + std::to_string(k) + ".csv", Rows(1 + k * 50000, 15000));
    bads.push_back(dir.File("in/f" + std::to_string(k) + "_bad.txt"));
  }
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start(Args(FolderSession("once.ldm", dir.File("in"), "once")))), 1) << Err();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  const std::string once = Table("once");
  const std::vector<std::string> counts = Counts(Err());
  ASSERT_EQ(counts.size(), 3u) << Err();
  for (const std::string& bad : bads) {
    badRows.push_back(test::ReadAll(bad));
    ASSERT_FALSE(badRows.back().empty()) << bad;
    ::unlink(bad.c_str());
  }
  KillAndResume(FolderSession("in.ldm", dir.File("in"), "t"), ms, once, bads, badRows, counts);
}

// SIGTERM stops the run between rows: it commits what it wrote with its
// checkpoint and says how to go on; resume=1 finishes the import as one run
// would, and a second resume finds nothing to resume.
TEST_F(PgResumeTest, StoppedRunSaysHowToGoOnAndResumingFinishesIt) {
  std::string csv = dir.Write("in.csv", Rows(1, 60000));
  std::string bad = dir.File("in_bad.txt");
  ASSERT_EQ(Wait(Start(Args(Session("once.ldr", csv, "once")))), 1) << Err();
  const std::string once = Table("once"), badRows = test::ReadAll(bad);
  const std::vector<std::string> counts = Counts(Err());
  ::unlink(bad.c_str());

  std::string session = Session("in.ldr", csv, "t");
  pid_t pid = Start(Args(session));
  for (int i = 0; i < 500 && PgValue("SELECT count(*) FROM " + schema->Table("t")) == "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(pid, SIGTERM);
  int status = Wait(pid);
  std::string err = Err();
  ASSERT_NE(status, 0) << err;
  std::smatch stopped;
  ASSERT_TRUE(std::regex_search(err, stopped, std::regex(R"(stopped at line ([\d,]+); run again with resume=1 to continue)")))
      << err;
  EXPECT_NE(Checkpoint(), "");

  std::vector<std::string> resume = Args(session);
  resume.push_back("resume=1");
  EXPECT_EQ(Wait(Start(resume)), 1) << Err();
  EXPECT_EQ(Table("t"), once);
  EXPECT_EQ(test::ReadAll(bad), badRows);
  EXPECT_EQ(Counts(Err()), counts) << Err();
  EXPECT_EQ(Checkpoint(), "");
  EXPECT_EQ(Wait(Start(resume)), 2) << Err();
  EXPECT_NE(Err().find("nothing to resume"), std::string::npos) << Err();
}

// The reader's notes before the stop (short rows padded, extra values dropped)
// are in the resumed run's report as in one run's; a checkpoint table an earlier
// version made, without their columns, gets them and the run resumes.
TEST_F(PgResumeTest, TheReaderNotesOfTheStoppedRunAreInTheResumedReport) {
  std::string csv = dir.Write("notes.csv", test::RowsWithReaderNotes(60000));
  auto summary = [](const std::string& err) {
    std::smatch m;
    return std::regex_search(err, m, std::regex(R"((→ \w+: [^\n]*?)(, [\d:]+)?\n)")) ? m.str(1) : std::string();
  };
  ASSERT_EQ(Wait(Start(Args(Session("once.ldr", csv, "once")))), 0) << Err();
  const std::string once = Table("once");
  std::string whole = summary(Err());
  whole.replace(whole.find("once"), 4, "t");
  ASSERT_NE(whole.find("short rows padded"), std::string::npos) << whole;
  const std::string resumeTable = schema->Table("tabulon_resume");
  for (bool oldTable : {false, true}) {
    SCOPED_TRACE(oldTable ? "checkpoint table of an earlier version" : "checkpoint table of this version");
    PgExec("TRUNCATE " + schema->Table("t"));
    std::string session = Session(oldTable ? "old.ldr" : "new.ldr", csv, "t");
    pid_t pid = Start(Args(session));
    for (int i = 0; i < 500 && std::stoi("0" + PgValue("SELECT count(*) FROM " + schema->Table("t"))) < 600; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGTERM);
    ASSERT_NE(Wait(pid), 0) << Err();
    ASSERT_NE(Checkpoint(), "") << Err();
    if (oldTable)
      PgExec("ALTER TABLE " + resumeTable + " DROP COLUMN padded_rows, DROP COLUMN extra_values, "
             "DROP COLUMN joined_records, DROP COLUMN first_joined_line");
    std::vector<std::string> resume = Args(session);
    resume.push_back("resume=1");
    EXPECT_EQ(Wait(Start(resume)), 0) << Err();
    EXPECT_EQ(Table("t"), once);
    if (!oldTable) EXPECT_EQ(summary(Err()), whole) << Err();
    EXPECT_EQ(Checkpoint(), "");
  }
}

// An import that ends removes its checkpoint and drops the table with the last
// one; another session's checkpoint still on its way (its transaction open)
// must survive that: the ending run waits for it before it counts.
TEST_F(PgResumeTest, TheLastCheckpointGoneKeepsAnotherSessionsOnItsWay) {
  std::string csv = dir.Write("in.csv", Rows(1, 3000));
  std::string table = schema->Table("tabulon_resume");
  // The table as a first commit leaves it, empty again.
  PgExec("CREATE TABLE " + table + " (session text primary key, item_index bigint, item text, item_size bigint, "
         "item_mtime bigint, item_hash text, records bigint, lines bigint, byte_offset bigint, stored bigint, "
         "rejected bigint, not_saved bigint, skipped bigint, no_key bigint, bad_file text, bad_file_size bigint, "
         "padded_rows bigint, extra_values bigint, joined_records bigint, first_joined_line bigint)");
  std::string conninfo = "host=" + TPgServer::Socket() + " port=" + TPgServer::Port() + " user=tabulon dbname=postgres";
  PGconn* other = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(other), CONNECTION_OK);
  PQclear(PQexec(other, ("BEGIN; INSERT INTO " + table + " (session, item_index) VALUES ('other', 0)").c_str()));
  pid_t pid = Start(Args(Session("in.ldr", csv, "t")));
  auto waiting = [&] {
    return PgValue("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND application_name = '" +
                   AppName() + "'") != "0";
  };
  for (int i = 0; i < 1000 && !waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(waiting()) << "the ending run did not wait for the open checkpoint";
  PQclear(PQexec(other, "COMMIT"));
  PQfinish(other);
  EXPECT_EQ(Wait(pid), 1) << Err();
  EXPECT_EQ(PgValue("SELECT to_regclass('" + table + "') IS NOT NULL"), "t");
  EXPECT_EQ(PgValue("SELECT string_agg(session, ',') FROM " + table), "other");
}

// A resumed run reads the checkpoint as the last commit left it: while another
// transaction (a killed run's last commit still being taken in) holds the row,
// it waits for that transaction rather than going on from the older one.
TEST_F(PgResumeTest, ResumeWaitsForACheckpointStillBeingCommitted) {
  std::string csv = dir.Write("in.csv", Rows(1, 60000));
  std::string bad = dir.File("in_bad.txt");
  ASSERT_EQ(Wait(Start(Args(Session("once.ldr", csv, "once")))), 1) << Err();
  const std::string once = Table("once");
  ::unlink(bad.c_str());

  std::string session = Session("in.ldr", csv, "t");
  pid_t pid = Start(Args(session));
  for (int i = 0; i < 500 && PgValue("SELECT count(*) FROM " + schema->Table("t")) == "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(pid, SIGTERM);
  ASSERT_NE(Wait(pid), 0) << Err();
  ASSERT_NE(Checkpoint(), "");

  std::string conninfo = "host=" + TPgServer::Socket() + " port=" + TPgServer::Port() + " user=tabulon dbname=postgres";
  PGconn* other = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(other), CONNECTION_OK);
  PQclear(PQexec(other, ("BEGIN; UPDATE " + schema->Table("tabulon_resume") + " SET stored = stored").c_str()));
  std::vector<std::string> resume = Args(session);
  resume.push_back("resume=1");
  pid = Start(resume);
  // Waiting as it reads where to go on, not later as it writes.
  auto waiting = [&] {
    return PgValue("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND application_name = '" +
                   AppName() + "' AND query ILIKE 'select%tabulon_resume%'") != "0";
  };
  for (int i = 0; i < 500 && !waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(waiting()) << "the resumed run read the checkpoint under a transaction still open";
  PQclear(PQexec(other, "COMMIT"));
  PQfinish(other);
  EXPECT_EQ(Wait(pid), 1) << Err();
  EXPECT_EQ(Table("t"), once);
  EXPECT_EQ(Checkpoint(), "");
}

}  // namespace
}  // namespace tabulon
