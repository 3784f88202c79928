// The PostgreSQL session itself against the test server: statements queued to
// travel with the next one (BEGIN, savepoints, a rollback to one, statements
// with parameters) run in order and in the same transaction, and a COMMIT the
// server turns into a rollback fails rather than passing for a commit.
#include <gtest/gtest.h>

#include "PgTestServer.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/postgres/PostgreSQLUniProvider.h"
#include "dbtarget/postgres/PostgresDBClassInit.h"
#include "platform/Errors.h"

namespace tabulon {
namespace {

using test::PgExec;
using test::PgValue;
using test::TPgSchema;
using test::TPgServer;

class PgConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TPgServer::Ready()) GTEST_SKIP() << "no test server";
    RegisterPostgresDBClasses();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    schema = std::make_unique<TPgSchema>(std::string("t_") + info->name());
    conn.ProviderName = "PostgreSQL";
    conn.Server = TPgServer::Socket();
    conn.Port = std::stoi(TPgServer::Port());
    conn.Username = "tabulon";
    conn.Database = "postgres";
    conn.SpecificOptions.SetValue("Schema", schema->Name());
    conn.Connect();
    pg = dynamic_cast<TPgConnection*>(conn.ServerSession());
    ASSERT_NE(pg, nullptr);
    conn.ExecSQL("CREATE TABLE t (v integer CHECK (v > 0))");
  }
  std::string Values() {
    return PgValue("SELECT COALESCE(string_agg(v::text, ',' ORDER BY v), '') FROM " + schema->Table("t"));
  }

  std::unique_ptr<TPgSchema> schema;
  TUniConnection conn;
  TPgConnection* pg = nullptr;
};

// A statement failed and nothing undid it: the server answers COMMIT with
// ROLLBACK, which must fail the commit (the rows were not saved).
TEST_F(PgConnectionTest, CommitOfAnAbortedTransactionFails) {
  conn.StartTransaction();
  conn.ExecSQL("INSERT INTO t VALUES (1)");
  EXPECT_THROW(conn.ExecSQL("INSERT INTO t VALUES (-1)"), EDatabaseError);
  try {
    conn.Commit();
    ADD_FAILURE() << "the commit passed";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("rolled the transaction back"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(conn.InTransaction());
  EXPECT_EQ(Values(), "");
}

// The connection is lost after the COMMIT went out and before its answer came:
// the server has committed, so the commit must not be reported as undone — its
// outcome is unknown. Both ways a COMMIT is sent: as text, and in a pipeline
// with queued statements that have parameters (the resume checkpoint's way).
TEST_F(PgConnectionTest, ACommitWhoseAnswerIsLostHasAnUnknownOutcome) {
  struct Case {
    const char* name;
    bool pipelined;
  } cases[] = {{"text", false}, {"pipelined", true}};
  int value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TCommitCutProxy proxy(1);
    TUniConnection cut;
    cut.ProviderName = "PostgreSQL";
    cut.Server = "127.0.0.1";
    cut.Port = proxy.Port();
    cut.Username = "tabulon";
    cut.Password = TPgServer::Password();
    cut.Database = "postgres";
    cut.SpecificOptions.SetValue("Schema", schema->Name());
    cut.SpecificOptions.SetValue("SSLMode", "disable");
    cut.Connect();
    auto* session = dynamic_cast<TPgConnection*>(cut.ServerSession());
    ASSERT_NE(session, nullptr);
    cut.StartTransaction();
    cut.ExecSQL("INSERT INTO t VALUES (" + std::to_string(value++) + ")");
    if (c.pipelined) session->SendWithNext("INSERT INTO t VALUES ($1)", {std::to_string(value++)});
    try {
      cut.Commit();
      ADD_FAILURE() << "the commit passed";
    } catch (const ECommitOutcomeUnknown&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not reported as unknown: " << e.what();
    }
    EXPECT_TRUE(proxy.Cut());
    EXPECT_FALSE(cut.InTransaction());
  }
  EXPECT_EQ(Values(), "1,2,3");
}

// The password is masked in every message of the session, also when it is part
// of its own mask ("*"): the masking once searched the same place forever.
TEST_F(PgConnectionTest, APasswordInAMessageIsMaskedWhateverItIs) {
  const std::string role = "star_" + schema->Name();
  PgExec("DROP ROLE IF EXISTS \"" + role + "\"; CREATE ROLE \"" + role + "\" LOGIN PASSWORD '*'");
  struct TDrop {
    std::string role;
    ~TDrop() { PgExec("DROP ROLE IF EXISTS \"" + role + "\""); }
  } drop{role};
  TUniConnection star;
  star.ProviderName = "PostgreSQL";
  star.Server = "127.0.0.1";
  star.Port = std::stoi(TPgServer::Port());
  star.Username = role;
  star.Password = "*";
  star.Database = "postgres";
  star.SpecificOptions.SetValue("SSLMode", "disable");
  star.Connect();
  try {
    star.ExecSQL("SELECT 'a*b'::integer");
    ADD_FAILURE() << "the statement passed";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("\"a***b\""), std::string::npos) << e.what();
  }
}

// Queued statements go first, in order, in the next statement's transaction:// Queued statements go first, in order, in the next statement's transaction:
// a rollback to a savepoint queued after a refused row lets the commit keep the
// rows before it, also when the next statement has parameters.
TEST_F(PgConnectionTest, QueuedStatementsRunFirstInTheSameTransaction) {
  conn.StartTransaction();
  EXPECT_TRUE(conn.InTransaction());
  pg->SendWithNext("SAVEPOINT a");
  conn.ExecSQL("INSERT INTO t VALUES (1)");
  pg->SendWithNext("RELEASE SAVEPOINT a");
  pg->SendWithNext("SAVEPOINT a");
  EXPECT_THROW(pg->ExecParams("INSERT INTO t VALUES ($1)", {"-2"}, {2}), EDatabaseError);
  pg->SendWithNext("ROLLBACK TO SAVEPOINT a");
  EXPECT_EQ(pg->ExecParams("INSERT INTO t VALUES ($1)", {"3"}, {1}), 1);
  pg->SendWithNext("INSERT INTO t VALUES ($1)", {std::string("4")});
  conn.Commit();
  EXPECT_EQ(Values(), "1,3,4");

  // A queued statement that fails is the failure of the statement it went with.
  conn.StartTransaction();
  pg->SendWithNext("INSERT INTO t VALUES ($1)", {std::string("-5")});
  EXPECT_THROW(conn.ExecSQL("INSERT INTO t VALUES (6)"), EDatabaseError);
  conn.Rollback();
  EXPECT_EQ(Values(), "1,3,4");
}

// A transaction begun and ended without a statement sends nothing: no BEGIN
// waits on the server, and the session is idle after it.
TEST_F(PgConnectionTest, AnEmptyTransactionSendsNothing) {
  conn.StartTransaction();
  conn.Commit();
  EXPECT_FALSE(conn.InTransaction());
  conn.StartTransaction();
  conn.Rollback();
  EXPECT_FALSE(conn.InTransaction());
  conn.ExecSQL("INSERT INTO t VALUES (7)");  // autocommit: no BEGIN left queued
  EXPECT_FALSE(conn.InTransaction());
  EXPECT_EQ(Values(), "7");
}

}  // namespace
}  // namespace tabulon
