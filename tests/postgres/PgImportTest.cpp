// The tabulon executable loading into the run's PostgreSQL test server: the same
// sessions into SQLite and into PostgreSQL give the same rows, rejected rows and
// exit status; names that need quoting; logon from arguments, a session's
// [TargetDB] and libpq's environment, and its failures; Ctrl+C while the server
// makes the import wait.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "PgTestServer.h"
#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "dbtarget/CryptUtil.h"

extern char** environ;

namespace tabulon {
namespace {

using test::PgExec;
using test::PgSelect;
using test::PgValue;
using test::TPgSchema;
using test::TPgServer;
using test::TTempDir;

// Unique per test, so tests may run side by side on the one server.
std::string SchemaName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("t_") + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

class PgImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TPgServer::Ready()) GTEST_SKIP() << "no test server: run scripts/pg-test-server.sh start and eval its env";
    schema = std::make_unique<TPgSchema>(SchemaName());
  }

  std::string Session(const std::string& name, const std::string& csv, std::vector<std::string> replace = {},
                      const std::string& extra = "") {
    std::vector<std::string> keys = {"ConvertType=TxtToTable", "SourceType=Txt", "DestType=Table", "SourceFile=" + csv,
                                     "SourceDelimiter=,", "SourceQuotedBy=\"", "SourceHeader=-1", "DestTable=t",
                                     "LoadType=0", "DestFields=id#integer##|name#text##|born#date#dd.mm.yyyy#|amount#real##n/a",
                                     "ErrorsToAllow=100"};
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
    return dir.Write(name, text + extra);
  }

  // The libpq environment our own logon reads, pointed at the test server.
  static std::vector<std::string> PgEnv() {
    return {"PGHOST=" + TPgServer::Socket(), "PGPORT=" + TPgServer::Port(), "PGUSER=tabulon", "PGDATABASE=postgres",
            "PGPASSWORD=", "PGSERVICE="};
  }
  test::TRunResult ToPg(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.push_back("pg_schema=" + schema->Name());
    std::vector<std::string> all = PgEnv();
    all.insert(all.end(), env.begin(), env.end());
    return test::RunProgram(TABULON_EXE, args, all, 300);
  }
  test::TRunResult ToSqlite(std::vector<std::string> args, const std::string& db) {
    args.push_back("sqlite_database=" + db);
    return test::RunProgram(TABULON_EXE, args, PgEnv(), 300);
  }

  TTempDir dir;
  std::unique_ptr<TPgSchema> schema;
};

// `rows` rows id,name,born,amount; `special` replaces the line of a row number.
std::string CsvText(int first, int rows, const std::map<int, std::string>& special = {}) {
  std::ostringstream f;
  f << "id,name,born,amount\r\n";
  for (int i = first; i < first + rows; ++i) {
    auto it = special.find(i);
    if (it != special.end()) {
      f << it->second << "\r\n";
      continue;
    }
    f << i << ",N" << i << "," << (1 + i % 28) << "." << (1 + i % 12) << "." << (1950 + i % 60) << ","
      << (i % 50 == 0 ? std::string("n/a") : std::to_string(i) + ".25") << "\r\n";
  }
  return f.str();
}

// What each kind stored, as the same texts: dates as ISO text, NULL as "<null>".
test::TRows PgRows(const std::string& table) {
  return PgSelect("SELECT r.id::text, r.name, COALESCE(r.born::text, '<null>'), COALESCE(r.amount::text, '<null>') "
                  "FROM " + table + " r ORDER BY r.id");
}

// The figures of the summary, without times and rates.
std::string Figures(const std::string& err) {
  std::string out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.find("rejected") != std::string::npos || line.find("stored") != std::string::npos ||
        line.find("rows") != std::string::npos) {
      // Times ("0.12 s", "00:00:01") and rates differ from run to run, and so do
      // the two runs' file names.
      std::string kept;
      if (size_t arrow = line.find("\u2192"); arrow != std::string::npos) line.erase(0, arrow);
      for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 4, " in ") == 0) break;
        kept += line[i];
      }
      out += kept + "\n";
    }
  return out;
}

// Every write mode, each with rows the database refuses inside a group of rows
// (a name too long for its column, a key that is there already, a key an update
// does not find): PostgreSQL stores, rejects and reports exactly what SQLite
// does, and stored + rejected = the records of the file.
TEST_F(PgImportTest, EveryWriteModeStoresAndRejectsAsSqliteDoes) {
  struct Case {
    const char* name;
    int loadType;  // 0 append, 1 replace, 2 update, 3 upsert
    std::string prefill;  // rows already in the table, as VALUES
    std::map<int, std::string> special;
    int stored;    // rows in the table afterwards
    int rejected;  // lines of the rejected-rows file after its header
    std::vector<std::string> args = {};
  } cases[] = {
      {"append", 0, "", {{700, "700,a name much too long,1.1.2000,1.5"}, {1200, "5,dup,1.1.2000,1.5"}}, 1498, 2},
      {"replace", 1, "(9999,'old',NULL,NULL)", {{513, "513,also far too long,1.1.2000,1.5"}, {1000, "1,dup,1.1.2000,2.5"}},
       1498, 2},
      {"update", 2, "", {{300, "99999,nokey,1.1.2000,1.5"}, {700, "700,a name much too long,1.1.2000,1.5"}}, 1500, 2},
      {"upsert", 3, "", {{700, "700,a name much too long,1.1.2000,1.5"}}, 1499, 1},
      // Refused first and last rows of groups, of commits and of the file, and
      // two in a row: what is undone for them travels with the next statement,
      // which must never be a commit of an aborted transaction.
      {"append_edges", 0, "", {}, 1492, 8},
      // Commits far apart: a refused row takes the groups before it in the
      // transaction back with its own, and they are copied again.
      {"append_replay", 0, "", {{600, "600,a name much too long,1.1.2000,1.5"}, {1100, "4,dup,1.1.2000,1.5"},
                                {1499, "1499,a name much too long,1.1.2000,1.5"}},
       1497, 3, {"commit_count=5000"}},
  };
  for (int id : {1, 512, 513, 700, 701, 1000, 1001, 1500})
    cases[4].special[id] = std::to_string(id) + ",a name much too long,1.1.2000,1.5";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string db = dir.File(std::string(c.name) + ".db");
    test::Exec(db, "create table t (id integer primary key, name text not null check (length(name) <= 10), "
                   "born date, amount real)");
    PgExec("DROP TABLE IF EXISTS " + schema->Table("t") + "; CREATE TABLE " + schema->Table("t") +
           " (id integer PRIMARY KEY, name varchar(10) NOT NULL, born date, amount double precision)");
    std::string prefill = c.prefill;
    if (c.loadType == 2) {  // update: every key there
      for (int i = 1; i <= 1500; ++i) prefill += std::string(prefill.empty() ? "" : ",") + "(" + std::to_string(i) + ",'old',NULL,NULL)";
    } else if (c.loadType == 3) {  // upsert: a third there
      for (int i = 1; i <= 500; ++i) prefill += std::string(prefill.empty() ? "" : ",") + "(" + std::to_string(i) + ",'old',NULL,NULL)";
    }
    if (!prefill.empty()) {
      test::Exec(db, "insert into t values " + prefill);
      PgExec("INSERT INTO " + schema->Table("t") + " VALUES " + prefill);
    }
    std::string csvText = CsvText(1, 1500, c.special);
    std::vector<std::string> keys = {"LoadType=" + std::to_string(c.loadType)};
    if (c.loadType >= 2) keys.push_back("UpdateKey=id");

    std::string liteCsv = dir.Write(std::string(c.name) + "_lite.csv", csvText);
    std::vector<std::string> liteArgs = c.args, pgArgs = c.args;
    liteArgs.push_back("session=" + Session(std::string(c.name) + "_lite.ldr", liteCsv, keys));
    auto lite = ToSqlite(liteArgs, db);
    std::string pgCsv = dir.Write(std::string(c.name) + "_pg.csv", csvText);
    pgArgs.push_back("session=" + Session(std::string(c.name) + "_pg.ldr", pgCsv, keys));
    auto pg = ToPg(pgArgs);

    EXPECT_EQ(pg.exitCode, 1) << pg.err;
    EXPECT_EQ(pg.exitCode, lite.exitCode) << lite.err;
    EXPECT_EQ(Figures(pg.err), Figures(lite.err)) << pg.err << "\n---\n" << lite.err;
    std::string liteBad = test::ReadAll(dir.File(std::string(c.name) + "_lite_bad.txt"));
    std::string pgBad = test::ReadAll(dir.File(std::string(c.name) + "_pg_bad.txt"));
    EXPECT_EQ(pgBad, liteBad);
    EXPECT_EQ(std::count(pgBad.begin(), pgBad.end(), '\n'), c.rejected + 1) << pgBad;
    auto rows = PgRows(schema->Table("t"));
    EXPECT_EQ(rows.size(), static_cast<size_t>(c.stored));
    EXPECT_EQ(rows, test::Select(db, "select id, name, ifnull(born, '<null>'), ifnull(amount, '<null>') from t order by id"));
  }
}

// Names that only quoting keeps whole (blanks, a double quote, mixed case, UTF-8)
// in a schema other than the connection's, with UTF-8 values.
TEST_F(PgImportTest, QuotedNamesUtf8ValuesAndAnotherSchema) {
  TPgSchema other("Other \"Sch\" Ü");
  PgExec("CREATE TABLE " + other.Table("Tab ß") + " (\"Größe\" integer, \"a\"\"b\" text, \"Mixed Case\" date)");
  std::string csv = dir.Write("u.csv", "g,ab,d\r\n1,Grüße 😀,02.03.2004\r\n2,\"tab\there\",\r\n");
  std::string session = Session("u.ldr", csv,
                                {"DestTable=Tab ß", "DestSchema=" + other.Name(),
                                 "DestFields=Größe#integer##|a\"b#text##|Mixed Case#date#dd.mm.yyyy#"});
  auto r = ToPg({"session=" + session});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PgSelect("SELECT \"Größe\"::text, \"a\"\"b\", COALESCE(\"Mixed Case\"::text, '<null>') FROM " +
                     other.Table("Tab ß") + " ORDER BY 1"),
            (test::TPgRows{{"1", "Grüße 😀", "2004-03-02"}, {"2", "tab\there", "<null>"}}));
}

// A session names its server in [TargetDB]; the password is kept enciphered
// there, and what it leaves out libpq takes from its environment.
TEST_F(PgImportTest, SessionTargetDbLogsOnWithItsEncipheredPassword) {
  PgExec("CREATE TABLE " + schema->Table("t") + " (id integer, name text, born date, amount real)");
  std::string csv = dir.Write("s.csv", CsvText(1, 3));
  auto section = [&](const std::string& password) {
    return "[TargetDB]\r\nDBType=Postgres\r\nHost=127.0.0.1\r\nPort=" + TPgServer::Port() +
           "\r\nUser=tabulon\r\nSchema=" + schema->Name() + "\r\nPasswordEncrypted=-1\r\nPassword=" +
           EncryptPassword(password) + "\r\n";
  };
  std::string good = Session("good.ldr", csv, {}, section(TPgServer::Password()));
  auto r = test::RunProgram(TABULON_EXE, {"session=" + good}, PgEnv(), 120);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PgValue("SELECT count(*) FROM " + schema->Table("t")), "3");

  std::string bad = Session("bad.ldr", csv, {}, section("not-the-password"));
  std::string log = dir.File("bad.log");
  r = test::RunProgram(TABULON_EXE, {"session=" + bad, "logfile=" + log}, PgEnv(), 120);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("password authentication failed"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("not-the-password"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadAll(log).find("not-the-password"), std::string::npos);
}

// Logon failures end the run before anything is read: exit 2, one clear line
// with the server's or libpq's reason, and the password nowhere.
TEST_F(PgImportTest, LogonFailuresAreOneLineWithoutThePassword) {
  std::string csv = dir.Write("l.csv", CsvText(1, 2));
  std::string session = Session("l.ldr", csv);
  std::string closedPort;
  {
    // A port nothing listens on: bound, never listened, closed again.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    closedPort = std::to_string(ntohs(a.sin_port));
    ::close(s);
  }
  const std::string secret = "Secret-Pw-4711";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"wrong password", {"pg_host=127.0.0.1", "pg_port=" + TPgServer::Port(), "pg_password=" + secret},
       "password authentication failed"},
      {"wrong password in a URI",
       {"pg_uri=postgresql://tabulon:" + secret + "@127.0.0.1:" + TPgServer::Port() + "/postgres"},
       "password authentication failed"},
      {"no such database", {"pg_database=no_such_db_here", "pg_password=" + secret}, "database \"no_such_db_here\" does not exist"},
      {"server not running", {"pg_host=127.0.0.1", "pg_port=" + closedPort, "pg_password=" + secret}, "Connection refused"},
      {"bad port", {"pg_port=http", "pg_password=" + secret}, "pg_port \"http\" is not a port number"},
      {"unreadable URI", {"pg_uri=postgresql://tabulon:" + secret + "@[::1/x", "pg_password=x"}, "can not be read"},
      // libpq quotes this one whole: it has no password to hide (and once made the run spin).
      {"unreadable URI without a password", {"pg_uri=postgresql://[::1", "pg_password=" + secret},
       "pg_uri \"postgresql://[::1\" can not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log = dir.File("l.log");
    std::vector<std::string> args = c.args;
    args.push_back("session=" + session);
    args.push_back("logfile=" + log);
    auto r = test::RunProgram(TABULON_EXE, args, PgEnv(), 120);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(";  "), std::string::npos) << "libpq's lines joined with a double space\n" << r.err;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadAll(log).find(secret), std::string::npos) << test::ReadAll(log);
    std::remove(log.c_str());
  }
}

// The same source into SQLite and into PostgreSQL gives the same values when the
// table is typed the PostgreSQL way (numeric, timestamp, boolean, text, bigint).
TEST_F(PgImportTest, TypedColumnsHoldTheSameValuesAsSqlite) {
  std::string db = dir.File("typed.db");
  test::Exec(db, "create table t (id bigint, ok boolean, n numeric(12,3), at timestamp, note text)");
  PgExec("CREATE TABLE " + schema->Table("t") +
         " (id bigint, ok boolean, n numeric(12,3), at timestamp, note text)");
  std::string text =
      "id;ok;n;at;note\r\n"
      "9000000000;true;1234.5;2024-02-29 13:45:01;plain\r\n"
      "2;false;-0.125;1999-12-31 00:00:00;\"back\\slash\"\r\n"
      "3;yes;(7);2000-01-01 08:00:00;NULL\r\n";
  std::string fields = "DestFields=id#bigint##|ok#boolean##|n#numeric##|at#timestamp#yyyy-mm-dd hh24:mi:ss#|note#text##NULL";
  std::vector<std::string> keys = {"SourceDelimiter=;", fields};
  auto lite = ToSqlite({"session=" + Session("tl.ldr", dir.Write("tl.csv", text), keys)}, db);
  auto pg = ToPg({"session=" + Session("tp.ldr", dir.Write("tp.csv", text), keys)});
  EXPECT_EQ(lite.exitCode, 0) << lite.err;
  EXPECT_EQ(pg.exitCode, 0) << pg.err;
  EXPECT_EQ(PgSelect("SELECT id::text, CASE WHEN ok THEN '1' ELSE '0' END, n::float8::text, "
                     "to_char(at, 'YYYY-MM-DD HH24:MI:SS'), COALESCE(note, '<null>') FROM " +
                     schema->Table("t") + " ORDER BY id"),
            test::Select(db, "select id, ok, n, at, ifnull(note, '<null>') from t order by id"));
}

// A script against PostgreSQL runs statement by statement, split by the server's
// quoting ($$ bodies, E'' texts, nested comments hold semicolons); at a failing
// statement it stops with the server's message, the statements before it kept.
TEST_F(PgImportTest, ScriptsSplitByTheServersQuotingAndStopAtAFailure) {
  std::string t = schema->Table("s");
  std::string script = dir.Write("s.sql",
                                 "CREATE TABLE " + t + " (v text);\n"
                                 "/* a /* nested */ comment; */\n"
                                 "CREATE FUNCTION \"" + schema->Name() + "\".f() RETURNS text LANGUAGE plpgsql AS $body$\n"
                                 "BEGIN RETURN 'a;b'; END; $body$;\n"
                                 "INSERT INTO " + t + " VALUES (\"" + schema->Name() + "\".f()), (E'x\\';y'), ($$p;q$$);\n"
                                 "INSERT INTO " + t + " VALUES (1/0); -- fails\n"
                                 "INSERT INTO " + t + " VALUES ('never');\n");
  std::string log = dir.File("s.log");
  auto r = ToPg({"dest_sql=" + script, "logfile=" + log});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("division by zero"), std::string::npos) << r.err;
  EXPECT_EQ(PgSelect("SELECT v FROM " + t + " ORDER BY v"), (test::TPgRows{{"a;b"}, {"p;q"}, {"x';y"}}));
}

// The server stopped in the middle of an import (a cluster of this test's own):
// the item ends with the server's message, exit 1; the rows committed before
// stay, the open batch is reported as not saved, and the figures add up.
TEST_F(PgImportTest, ServerStoppedMidImportEndsTheItemAndCountsWhatIsSaved) {
  std::string script = std::string(TABULON_TEST_DATA) + "/../../scripts/pg-test-server.sh";
  std::string state = dir.File("server.env");
  // Through a file, not a pipe: the server started inside keeps every
  // descriptor it inherits open, and a pipe would not end until it stops.
  auto sh = [&](const std::string& command) {
    test::TRunResult r;
    std::string out = dir.File("sh.out");
    int status = std::system(("TABULON_PG_STATE='" + state + "' /bin/sh -c \"" + command + "\" >'" + out +
                              "' 2>&1 </dev/null")
                                 .c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::ReadAll(out);
    return r;
  };
  auto started = sh("bash '" + script + "' start >/dev/null 2>&1 && bash '" + script + "' env 2>/dev/null");
  ASSERT_EQ(started.exitCode, 0) << started.err;
  auto value = [&](const std::string& name) {
    size_t at = started.out.find("export " + name + "=");
    size_t from = at + 8 + name.size();
    return started.out.substr(from, started.out.find('\n', from) - from);
  };
  std::string host = value("TABULON_PG_DIR"), port = value("TABULON_PG_PORT");
  std::string bin = value("TABULON_PG_BIN"), owner = value("TABULON_PG_OWNER");
  std::string asOwner = ::geteuid() == 0 ? "runuser -u " + owner + " -- " : "";
  struct TStop {
    std::function<void()> f;
    ~TStop() { f(); }
  } stop{[&] { sh("bash '" + script + "' stop"); }};
  std::string psql = "psql -X -q -t -A -h " + host + " -p " + port + " -U tabulon -d postgres -c ";
  ASSERT_EQ(sh(psql + "'CREATE TABLE t (id integer, name text, born date, amount real)'").exitCode, 0);

  // Big enough to be running when the server goes.
  std::string csv = dir.File("big.csv");
  {
    std::ofstream f(csv, std::ios::binary);
    f << CsvText(1, 400000);
  }
  std::vector<std::string> args = {TABULON_EXE, "session=" + Session("big.ldr", csv), "pg_host=" + host,
                                   "pg_port=" + port, "pg_user=tabulon", "pg_database=postgres"};
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, TABULON_EXE, &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  // Until some rows are committed.
  for (int i = 0; i < 600; ++i) {
    auto n = sh(psql + "'SELECT count(*) FROM t'");
    if (n.exitCode == 0 && std::atoi(n.out.c_str()) > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(sh(asOwner + bin + "/pg_ctl -D " + host + "/data -m immediate -w stop").exitCode, 0);
  std::string err;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("server"), std::string::npos) << err;
  EXPECT_NE(err.find("not saved"), std::string::npos) << err;
  // What is in the table is what the summary says was stored.
  ASSERT_EQ(sh(asOwner + bin + "/pg_ctl -D " + host + "/data -l " + host + "/server2.log -w start -o '-k " + host +
               " -p " + port + " -c listen_addresses=127.0.0.1'")
                .exitCode,
            0);
  std::string stored = sh(psql + "'SELECT count(*) FROM t'").out;
  while (!stored.empty() && (stored.back() == '\n' || stored.back() == ' ')) stored.pop_back();
  EXPECT_NE(stored, "0");
  // When the server went while it took a COMMIT in, whether it kept those rows
  // is not known to the run: the table holds them or not.
  std::smatch imported, unknown;
  ASSERT_TRUE(std::regex_search(err, imported, std::regex("\u2192 t: (\\d+) rows imported"))) << err;
  long long kept = std::stoll(imported[1]);
  if (std::regex_search(err, unknown, std::regex("Whether the database kept the (\\d+) rows")) &&
      std::stoll(stored) != kept)
    kept += std::stoll(unknown[1]);
  EXPECT_EQ(std::stoll(stored), kept) << err;
}

// The connection is lost while the server takes a COMMIT in (it commits; its
// answer never arrives): the run must not say the rows were undone, but that
// whether they were kept is not known, count them as not saved, and exit 1; a
// resumed run learns from the checkpoint committed with them what the server
// kept and ends with the table of one uninterrupted run.
TEST_F(PgImportTest, ACommitWhoseAnswerIsLostIsReportedAsUnknownAndResumeEndsExact) {
  PgExec("CREATE TABLE " + schema->Table("t") + " (id integer, name text, born date, amount real)");
  std::string csv = dir.Write("c.csv", CsvText(1, 5000));
  std::string session = Session("c.ldr", csv);
  {
    test::TCommitCutProxy proxy(3);
    auto r = ToPg({"session=" + session, "commit_count=1000", "pg_host=127.0.0.1",
                   "pg_port=" + std::to_string(proxy.Port()), "pg_sslmode=disable"},
                  {"PGPASSWORD=" + TPgServer::Password()});
    ASSERT_TRUE(proxy.Cut()) << proxy.CommitsSeen() << " commits seen\n" << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.find("undid"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Whether the database kept the 1000 rows written from"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is not known: the connection was lost during their commit. A resumed run goes on from "
                         "what it kept."),
              std::string::npos)
        << r.err;
    std::smatch imported;
    ASSERT_TRUE(std::regex_search(r.err, imported, std::regex("\u2192 t: (\\d+) rows imported, 1000 not saved")))
        << r.err;
    // The server kept the rows whose answer was lost.
    EXPECT_EQ(std::stoll(PgValue("SELECT count(*) FROM " + schema->Table("t"))), std::stoll(imported[1]) + 1000);
  }
  auto resumed = ToPg({"session=" + session, "commit_count=1000", "resume=1"});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(PgValue("SELECT count(*) || ' ' || count(DISTINCT id) || ' ' || max(id) FROM " + schema->Table("t")),
            "5000 5000 5000");
}

// The server cancels a statement of the import (its statement timeout, or its
// lock timeout while another session holds a lock the table's trigger needs at
// row 1,700): the item ends with the server's message and exit 1; the rows of
// the last commit stay, those written since (1,001 up to the row) are reported
// as not saved, and the summary's figure is what the table holds.
TEST_F(PgImportTest, StatementAndLockTimeoutsEndTheItemKeepingTheLastCommit) {
  struct Case {
    const char* name;
    const char* options;  // the import's session settings (PGOPTIONS)
    const char* said;
  } cases[] = {
      {"statement timeout", "-c statement_timeout=1500 -c tabulon_test.wait=sleep",
       "canceling statement due to statement timeout"},
      {"lock timeout", "-c lock_timeout=300 -c tabulon_test.wait=lock", "canceling statement due to lock timeout"},
  };
  std::string t = schema->Table("t");
  std::string gate = schema->Table("gate");
  PgExec("CREATE TABLE " + gate + " (x integer); CREATE FUNCTION \"" + schema->Name() +
         "\".slow() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN IF NEW.id = 1700 THEN "
         "IF current_setting('tabulon_test.wait') = 'sleep' THEN PERFORM pg_sleep(30); "
         "ELSE LOCK TABLE " + gate + " IN ACCESS EXCLUSIVE MODE; END IF; END IF; RETURN NEW; END $f$");
  std::string conninfo = "host=" + TPgServer::Socket() + " port=" + TPgServer::Port() + " user=tabulon dbname=postgres";
  PGconn* holder = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
  PQclear(PQexec(holder, ("BEGIN; LOCK TABLE " + gate + " IN ACCESS EXCLUSIVE MODE").c_str()));
  std::string csv = dir.Write("w.csv", CsvText(1, 3000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgExec("DROP TABLE IF EXISTS " + t + "; CREATE TABLE " + t +
           " (id integer, name text, born date, amount double precision); CREATE TRIGGER slow BEFORE INSERT ON " + t +
           " FOR EACH ROW EXECUTE FUNCTION \"" + schema->Name() + "\".slow()");
    auto r = ToPg({"session=" + Session("w.ldr", csv), "commit_count=1000"}, {std::string("PGOPTIONS=") + c.options});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("are not saved"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\u2192 t: 1000 rows imported"), std::string::npos) << r.err;
    EXPECT_EQ(PgValue("SELECT count(*) || ' ' || max(id) FROM " + t), "1000 1000");
  }
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
}

// Numbers written with a decimal comma (and thousands points) into numeric and
// double precision columns hold what SQLite holds of the same file.
TEST_F(PgImportTest, DecimalCommasIntoNumericColumnsAsIntoSqlite) {
  std::string db = dir.File("dc.db");
  test::Exec(db, "create table t (id integer, price numeric, rate real)");
  PgExec("CREATE TABLE " + schema->Table("t") + " (id integer, price numeric(14,3), rate double precision)");
  std::string text =
      "id;price;rate\r\n"
      "1;1.234,5;0,25\r\n"
      "2;-62,3;-0,001\r\n"
      "3;1.000.000,125;12,5\r\n"
      "4;(7,5);3,75\r\n"
      "5;;\r\n";
  std::vector<std::string> keys = {"SourceDelimiter=;", "DestFields=id#integer##|price#numeric##|rate#real##"};
  auto lite = ToSqlite({"session=" + Session("dl.ldr", dir.Write("dl.csv", text), keys)}, db);
  auto pg = ToPg({"session=" + Session("dp.ldr", dir.Write("dp.csv", text), keys)});
  EXPECT_EQ(lite.exitCode, 0) << lite.err;
  EXPECT_EQ(pg.exitCode, 0) << pg.err;
  auto rows = PgSelect("SELECT id::text, COALESCE(price::float8::text, '<null>'), COALESCE(rate::text, '<null>') FROM " +
                       schema->Table("t") + " ORDER BY id");
  EXPECT_EQ(rows, test::Select(db, "select id, ifnull(price, '<null>'), ifnull(rate, '<null>') from t order by id"));
  EXPECT_EQ(rows, (test::TPgRows{{"1", "1234.5", "0.25"},
                                 {"2", "-62.3", "-0.001"},
                                 {"3", "1000000.125", "12.5"},
                                 {"4", "-7.5", "3.75"},
                                 {"5", "<null>", "<null>"}}));
}

// Ctrl+C while the server keeps the import waiting (another session holds the
// table's lock): the running statement is cancelled on the server and the run
// ends within a second or two, as a stopped run.
TEST_F(PgImportTest, CtrlCCancelsTheStatementTheServerRuns) {
  PgExec("CREATE TABLE " + schema->Table("t") + " (id integer, name text, born date, amount real)");
  std::string conninfo = "host=" + TPgServer::Socket() + " port=" + TPgServer::Port() + " user=tabulon dbname=postgres";
  PGconn* holder = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
  PQclear(PQexec(holder, ("BEGIN; LOCK TABLE " + schema->Table("t") + " IN ACCESS EXCLUSIVE MODE").c_str()));

  std::string session = Session("c.ldr", dir.Write("c.csv", CsvText(1, 10)), {"LoadType=1"});
  std::vector<std::string> args = {TABULON_EXE, "session=" + session, "pg_schema=" + schema->Name()};
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  for (const auto& e : PgEnv())
    if (e.back() != '=') envs.push_back(e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, TABULON_EXE, nullptr, nullptr, argv.data(), envp.data()), 0);
  // Until the import waits for the lock.
  auto waiting = [&] {
    return PgValue("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND application_name = "
                   "'tabulon'") != "0";
  };
  for (int i = 0; i < 300 && !waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(waiting());
  auto sent = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - sent < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto took = std::chrono::steady_clock::now() - sent;
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  ASSERT_EQ(done, pid) << "still running 10 s after Ctrl+C";
  EXPECT_LT(took, std::chrono::seconds(2));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(PgValue("SELECT count(*) FROM " + schema->Table("t")), "0");
}

}  // namespace
}  // namespace tabulon
