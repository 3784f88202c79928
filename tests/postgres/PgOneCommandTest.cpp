// `tabulon import SOURCE... postgresql://…` against the run's test server: a new
// typed table in a schema, an existing one filled by names, a dry run that leaves
// the server as it was, a saved session that logs on again without the URI, and a
// password that no message shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PgTestServer.h"
#include "common/TestUtil.h"

namespace tabulon {
namespace {

using test::PgExec;
using test::PgSelect;
using test::PgValue;
using test::TPgSchema;
using test::TPgServer;
using test::TTempDir;

const char* const kBank =
    "Buchungstag;Betrag;Konto;Anzahl\r\n"
    "15.03.2024;-62,30;00712;1\r\n"
    "16.03.2024;2.450,00;01067;2\r\n"
    "01.04.2024;-1.250,50;00990;3\r\n";

class PgOneCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TPgServer::Ready()) GTEST_SKIP() << "no test server: run scripts/pg-test-server.sh start and eval its env";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    schema = std::make_unique<TPgSchema>(std::string("one_") + info->name());
  }
  std::string Uri(const std::string& password) const {
    return "postgresql://tabulon:" + password + "@127.0.0.1:" + TPgServer::Port() + "/postgres";
  }
  test::TRunResult Import(std::vector<std::string> args) {
    args.insert(args.begin(), "import");
    // Logon from the URI alone: libpq's environment points elsewhere.
    return test::RunProgram(TABULON_EXE, args, {"PGHOST=", "PGPORT=", "PGUSER=", "PGDATABASE=", "PGPASSWORD="}, 120);
  }
  std::unique_ptr<TPgSchema> schema;
  TTempDir dir;
};

TEST_F(PgOneCommandTest, ANewTableInASchemaTakesTheTypesOfTheFile) {
  std::string csv = dir.Write("bank.csv", kBank);
  // A table of that name the search path would find: not the one meant.
  PgExec("create table public.bank (x int)");
  struct Drop {
    ~Drop() { PgExec("drop table if exists public.bank"); }
  } drop;
  test::TRunResult r = Import({csv, Uri(TPgServer::Password()), "--schema", schema->Name()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("3 rows imported"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(TPgServer::Password()), std::string::npos) << r.err;
  EXPECT_EQ(PgSelect("select pg_typeof(\"Buchungstag\")::text, \"Buchungstag\"::date::text, pg_typeof(\"Betrag\")::text,"
                     " \"Betrag\"::text, \"Konto\", pg_typeof(\"Anzahl\")::text from " +
                     schema->Table("bank") + " order by \"Anzahl\""),
            (test::TPgRows{{"timestamp without time zone", "2024-03-15", "numeric", "-62.3", "00712", "integer"},
                           {"timestamp without time zone", "2024-03-16", "numeric", "2450", "01067", "integer"},
                           {"timestamp without time zone", "2024-04-01", "numeric", "-1250.5", "00990", "integer"}}));
  // Again, into the table that now exists: filled by its names.
  r = Import({csv, Uri(TPgServer::Password()), "--schema", schema->Name(), "--table", "bank"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PgValue("select count(*) from " + schema->Table("bank")), "6");
}

TEST_F(PgOneCommandTest, DryRunLeavesTheServerAsItWas) {
  std::string csv = dir.Write("bank.csv", kBank);
  test::TRunResult r = Import({csv, Uri(TPgServer::Password()), "--schema", schema->Name(), "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("2024-03-16"), std::string::npos) << r.out;  // the rows as converted
  EXPECT_NE(r.out.find("dry run: nothing was written"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(TPgServer::Password()), std::string::npos) << r.out;
  EXPECT_EQ(PgValue("select count(*) from pg_tables where schemaname = '" + schema->Name() + "'"), "0");
  // Into an existing table: the mapping and rows, the table untouched.
  PgExec("create table " + schema->Table("bank") +
         " (\"Buchungstag\" date, \"Betrag\" numeric(12,2), \"Konto\" text, \"Anzahl\" int)");
  r = Import({csv, Uri(TPgServer::Password()), "--schema", schema->Name(), "-t", "bank", "-n"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("(exists)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2024-04-01"), std::string::npos) << r.out;
  EXPECT_EQ(PgValue("select count(*) from " + schema->Table("bank")), "0");
}

TEST_F(PgOneCommandTest, SavedSessionLogsOnAgainWithoutTheUri) {
  std::string csv = dir.Write("bank.csv", kBank);
  std::string ldr = dir.File("pg.ldr");
  test::TRunResult r =
      Import({csv, Uri(TPgServer::Password()), "--schema", schema->Name(), "-t", "bank", "--save-session", ldr});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string saved = test::ReadAll(ldr);
  EXPECT_NE(saved.find("DBType=Postgres"), std::string::npos) << saved;
  EXPECT_EQ(saved.find(TPgServer::Password()), std::string::npos) << "the password is kept enciphered";
  r = test::RunProgram(TABULON_EXE, {ldr}, {"PGHOST=", "PGPORT=", "PGUSER=", "PGDATABASE=", "PGPASSWORD="}, 120);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PgValue("select count(*) from " + schema->Table("bank")), "6");
}

TEST_F(PgOneCommandTest, AWrongPasswordStopsWithoutShowingIt) {
  std::string csv = dir.Write("bank.csv", kBank);
  test::TRunResult r = Import({csv, Uri("not-the-pw-4711"), "--schema", schema->Name()});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("password authentication failed"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("not-the-pw-4711"), std::string::npos) << r.err;
  EXPECT_EQ(PgValue("select count(*) from pg_tables where schemaname = '" + schema->Name() + "'"), "0");
}

}  // namespace
}  // namespace tabulon
