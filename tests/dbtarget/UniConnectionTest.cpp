// The SQLite access layer: opening and creating files, encryption, errors of bad
// files and locks, parameters bound by type, field types, scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "common/TestUtil.h"
#include "dbtarget/sqlite/SqlEngine.h"
#include "dbtarget/sqlite/SqliteCatalog.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "dbtarget/UniScript.h"
#include "platform/FileUtil.h"

namespace tabulon {
namespace {

using test::TTempDir;

// Tests for the SQLite access layer: `TUniConnection`, `TUniQuery` and `TUniScript`. They cover
// opening and creating files, clear open errors, encryption and re-keying, lock and read-only
// errors with their codes, parameter binding, field-type mapping, refusal of a second statement,
// and scripts with macros. `MakeConnection` builds an unconnected SQLite connection that creates
// its file unless `create` is false. `ScalarText` reads the first column of the first row.
// `ExpectDbError` checks the message parts and optional code of an `EDatabaseError`. `Shell` runs
// the system `sqlite3` program, so files can be checked with a reader outside this code.
std::unique_ptr<TUniConnection> MakeConnection(const std::string& file, const std::string& password = "",
                                               bool create = true) {
  auto c = std::make_unique<TUniConnection>();
  c->ProviderName = "SQLite";
  c->Database = file;
  c->Password = password;
  if (create) c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  return c;
}

// "<no row>" keeps an empty result apart from a row holding an empty string.
std::string ScalarText(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string("<no row>") : q.AsString(0);
}

// Expects `fn` to raise an EDatabaseError whose message contains every part.
template <class F>
void ExpectDbError(F fn, const std::vector<std::string>& parts, int code = -1) {
  try {
    fn();
    ADD_FAILURE() << "no error raised";
  } catch (const EDatabaseError& e) {
    for (const auto& p : parts) EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what();
    // The default code of -1 skips the code check. Only `EDatabaseError` is caught, so any other
    // exception escapes and fails the test.
    if (code >= 0) {
      EXPECT_EQ(e.ErrorCode(), code) << e.what();
    }
  }
}

// Depends on /usr/bin/sqlite3 being installed.
test::TRunResult Shell(const std::string& file, const std::string& sql) {
  return test::RunProgram("/usr/bin/sqlite3", {file, sql});
}

// One prepared insert runs three times with new values. The blob is built with an explicit length
// of 2 so its leading zero byte is kept. The prices sum to 1.5 + 3 + 4.5 = 9.0 in the shell
// output.
TEST(UniConnection, CreatesWritesAndReadsAPlainFile) {
  TTempDir dir;
  auto c = MakeConnection(dir.File("plain.db"));
  c->Connect();
  EXPECT_TRUE(c->Connected());
  EXPECT_FALSE(c->IsEncrypted());
  EXPECT_EQ(c->ServerVersion(), PlainSqlEngine().libversion());
  c->ExecSQL("create table t (id INTEGER, name NVARCHAR(255), price REAL, data BLOB)");
  TUniQuery ins(c.get());
  ins.SetSQL("insert into t values (:id, :name, :price, :data)");
  ins.Prepare();
  for (int i = 1; i <= 3; ++i) {
    ins.ParamByName("id").AsInteger(i);
    ins.ParamByName("NAME").AsString("n" + std::to_string(i));  // names without regard to case
    ins.ParamByName("price").AsFloat(i * 1.5);
    ins.ParamByName("data").AsBlob(std::string("\0\1", 2));
    EXPECT_EQ(ins.ExecSQL(), 1);
  }
  EXPECT_TRUE(ins.Prepared());
  c->Disconnect();
  EXPECT_FALSE(ins.Prepared());  // closing the connection releases the statement

  // The system shell reads what we wrote.
  auto r = Shell(dir.File("plain.db"), "select count(*), sum(price), typeof(data) from t");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "3|9.0|blob\n");
}

// Each declared type maps to a field type: NVARCHAR gives `ftWideString`, VARCHAR gives
// `ftString`, TEXT gives `ftMemo`, NUMERIC gives `ftFloat`, and the unknown "foo" gives
// `ftString`. With no row to look at, the expression column is also `ftString`. Types are compared
// by name so a failure prints readable text.
TEST(UniConnection, QueryReportsFieldTypesFromDeclaredTypes) {
  auto c = MakeConnection(":memory:");
  c->Connect();
  c->ExecSQL(
      "create table t (a INTEGER, b NVARCHAR(20), c VARCHAR(10), d REAL, e DATETIME, f DATE, g TEXT, h BLOB,"
      " i BOOLEAN, j BIGINT, k NUMERIC(10,2), l TIMESTAMP, m foo)");
  TUniQuery q(c.get());
  q.SetSQL("select t.*, 1+1 as expr from t where 1=0");
  q.Open();
  EXPECT_TRUE(q.Eof());
  std::vector<TFieldType> want = {ftInteger, ftWideString, ftString, ftFloat, ftDateTime, ftDate, ftMemo,
                                  ftBlob,    ftBoolean,    ftLargeint, ftFloat, ftTimeStamp, ftString, ftString};
  ASSERT_EQ(q.FieldCount(), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(FieldTypeName(q.Fields()[i].DataType), FieldTypeName(want[i])) << q.Fields()[i].Name;
  EXPECT_EQ(q.FieldNames().back(), "expr");

  // An expression column takes the type of its first value.
  q.SetSQL("select count(1) c, 2.5 f from t");
  q.Open();
  // `count` yields an integer value, so the column is `ftLargeint`.
  EXPECT_EQ(q.Fields()[0].DataType, ftLargeint);
  EXPECT_EQ(q.Fields()[1].DataType, ftFloat);
}

// Runs once on a plain file and once on an encrypted one, with the same results for both. `rowid`
// resolves to table t.
TEST(UniConnection, QueryTellsWhereEachColumnComesFrom) {
  TTempDir dir;
  for (const std::string password : {"", "secret"}) {
    auto c = MakeConnection(dir.File("origin" + password + ".db"), password);
    c->Connect();
    c->ExecSQL("create table t (a integer, b text)");
    TUniQuery q(c.get());
    q.SetSQL("select rowid, b as renamed, a + 1 from t");
    q.Open();
    ASSERT_EQ(q.FieldCount(), 3);
    EXPECT_EQ(q.Fields()[0].TableName, "t") << password;
    EXPECT_EQ(q.Fields()[1].TableName, "t");
    EXPECT_EQ(q.Fields()[1].OriginName, "b");
    EXPECT_EQ(q.Fields()[2].TableName, "");  // an expression has no origin
    EXPECT_EQ(q.Fields()[2].OriginName, "");
  }
}

// Column `v` has no declared type, so `typeof` shows the storage class of the bound value.
// Deleting before each case keeps exactly one row.
TEST(UniConnection, ParametersBindByTypeAndUnsetOnesAreNull) {
  auto c = MakeConnection(":memory:");
  c->Connect();
  c->ExecSQL("create table t (v)");
  TUniQuery q(c.get());
  q.SetSQL("insert into t values (:v)");
  struct Case {
    std::function<void(TParam&)> set;
    const char* type;
  } cases[] = {
      {[](TParam& p) { p.AsInteger(7); }, "integer"},
      {[](TParam& p) { p.AsFloat(0.5); }, "real"},
      {[](TParam& p) { p.AsString("x"); }, "text"},
      {[](TParam& p) { p.AsBlob("x"); }, "blob"},
      {[](TParam& p) { p.SetNull(); }, "null"},
  };
  for (auto& cs : cases) {
    c->ExecSQL("delete from t");
    cs.set(q.ParamByName("v"));
    q.ExecSQL();
    EXPECT_EQ(ScalarText(*c, "select typeof(v) from t"), cs.type);
  }
  // `ParamByName` raises for an unknown name rather than returning a new parameter.
  ExpectDbError([&] { q.ParamByName("nope"); }, {"Parameter 'nope' not found"});
  // Names inside literals, quoted names and comments are not parameters.
  EXPECT_EQ(ParseParamNames("select ':a', \":b\", [:c] -- :d\n, /* :e */ :f, @g, $h, :f"),
            (std::vector<std::string>{"f", "g", "h"}));
}

// Destroying the connection detaches the query. `Connection` becomes null and the statement is
// released, so `Open` raises instead of using a freed handle.
TEST(UniConnection, AQueryMayOutliveItsConnection) {
  auto c = MakeConnection(":memory:");
  c->Connect();
  TUniQuery q(c.get());
  q.SetSQL("select 1");
  q.Open();
  c.reset();
  EXPECT_EQ(q.Connection(), nullptr);
  EXPECT_FALSE(q.Prepared());
  EXPECT_THROW(q.Open(), EDatabaseError);
}

// The second statement is found before anything runs, so the table survives. A comment after the
// final ';' does not count as a statement. `ExecSQL` refuses the same way, and the insert is not
// applied.
TEST(UniConnection, QueryRefusesASecondStatement) {
  auto c = MakeConnection(":memory:");
  c->Connect();
  c->ExecSQL("create table t (v)");
  TUniQuery q(c.get());
  q.SetSQL("select * from t; drop table t");
  ExpectDbError([&] { q.Open(); }, {"more than one statement"});
  EXPECT_EQ(ScalarText(*c, "select count(*) from sqlite_master"), "1");  // the table is still there
  q.SetSQL("select * from t; -- trailing comment\n");
  EXPECT_NO_THROW(q.Open());
  q.Close();
  ExpectDbError([&] { c->ExecSQL("insert into t values (1); drop table t"); }, {"more than one statement"});
  EXPECT_EQ(ScalarText(*c, "select count(*) from t"), "0");
}

// Each case names its own cause: a missing folder, a missing file when not creating, a
// non-database file, a folder, or an empty name. A failed logon neither creates the missing file
// nor alters the text file.
TEST(UniConnection, OpenFailuresAreClear) {
  TTempDir dir;
  std::string notDb = dir.Write("text.db", "this is a text file, not a database, long enough to be read\n");
  struct Case {
    std::string file;
    bool create;
    std::vector<std::string> parts;
  } cases[] = {
      {dir.File("missing/sub/x.db"), true, {"the folder", "missing/sub", "does not exist"}},
      {dir.File("absent.db"), false, {"absent.db", "the file does not exist"}},
      {notDb, false, {"text.db", "not a database"}},
      {dir.Path(), true, {"it is a folder"}},
      {"", true, {"database file name is empty"}},
  };
  for (auto& cs : cases) {
    auto c = MakeConnection(cs.file, "", cs.create);
    ExpectDbError([&] { c->Connect(); }, cs.parts);
    EXPECT_FALSE(c->Connected());
  }
  EXPECT_FALSE(FileExists(dir.File("absent.db")));  // not created by a failed logon
  EXPECT_EQ(test::ReadAll(notDb), "this is a text file, not a database, long enough to be read\n");
}

// The written text must not appear in the file, nor must the standard SQLite header. A wrong
// password and a missing one both give `kNotADb`, with different messages. The `EncryptionKey`
// option can stand in for `Password`.
TEST(UniConnection, EncryptedFileNeedsItsPasswordAndHidesItsContents) {
  TTempDir dir;
  std::string file = dir.File("secret.db");
  {
    auto c = MakeConnection(file, "s3cret pass");
    c->Connect();
    EXPECT_TRUE(c->IsEncrypted());
    c->ExecSQL("create table t (v TEXT)");
    c->ExecSQL("insert into t values ('VisiblePlainTextMarker')");
  }
  EXPECT_EQ(test::ReadAll(file).find("VisiblePlainTextMarker"), std::string::npos);
  EXPECT_EQ(test::ReadAll(file).find("SQLite format 3"), std::string::npos);

  auto right = MakeConnection(file, "s3cret pass", false);
  right->Connect();
  EXPECT_EQ(ScalarText(*right, "select v from t"), "VisiblePlainTextMarker");
  right->Disconnect();

  auto wrong = MakeConnection(file, "wrong", false);
  ExpectDbError([&] { wrong->Connect(); }, {"secret.db", "wrong password"}, sqlcode::kNotADb);
  EXPECT_FALSE(wrong->Connected());

  auto none = MakeConnection(file, "", false);
  ExpectDbError([&] { none->Connect(); }, {"needs its password"}, sqlcode::kNotADb);

  // The key given as the provider option opens it too.
  auto byOption = MakeConnection(file, "", false);
  byOption->SpecificOptions.SetValue("EncryptionKey", "s3cret pass");
  EXPECT_NO_THROW(byOption->Connect());

  auto shell = Shell(file, "select * from t");
  EXPECT_NE(shell.exitCode, 0);
  EXPECT_NE(shell.err.find("not a database"), std::string::npos) << shell.err;
}

TEST(UniConnection, ANewEncryptedFileIsEncryptedAtOnce) {
  TTempDir dir;
  std::string file = dir.File("new.db");
  // The temporary connection is destroyed at the end of this statement, so the checks below see a
  // closed file.
  MakeConnection(file, "pw")->Connect();
  // Without a page written, the next logon without a password would make it plain.
  EXPECT_GT(FileSize(file), 0u);
  ExpectDbError([&] { MakeConnection(file, "", false)->Connect(); }, {"needs its password"});
  EXPECT_NO_THROW(MakeConnection(file, "pw", false)->Connect());
}

// A password given for a plain file is refused rather than ignored, with `kNotADb`.
TEST(UniConnection, PasswordOnAPlainFileIsRefused) {
  TTempDir dir;
  std::string file = dir.File("plain.db");
  {
    auto c = MakeConnection(file);
    c->Connect();
    c->ExecSQL("create table t (v)");
  }
  auto c = MakeConnection(file, "pw", false);
  ExpectDbError([&] { c->Connect(); }, {"not encrypted", "without a password"}, sqlcode::kNotADb);
}

// `ChangePassword` goes from plain to encrypted, then re-keys, then back to plain, keeping both
// the rows and `user_version`. Its "-rekey" work file must be gone at the end.
TEST(UniConnection, ChangePasswordReKeysEncryptsAndDecrypts) {
  TTempDir dir;
  std::string file = dir.File("data.db");
  auto c = MakeConnection(file);
  c->Connect();
  c->ExecSQL("create table t (v TEXT)");
  c->ExecSQL("insert into t values ('kept')");
  c->ExecSQL("PRAGMA user_version = 7");

  // Plain -> encrypted.
  c->ChangePassword("first");
  EXPECT_TRUE(c->IsEncrypted());
  EXPECT_EQ(ScalarText(*c, "select v from t"), "kept");
  EXPECT_NE(Shell(file, "select * from t").exitCode, 0);

  // Re-key: the old password stops working, the new one works.
  c->ChangePassword("second");
  c->Disconnect();
  ExpectDbError([&] { MakeConnection(file, "first", false)->Connect(); }, {"wrong password"});
  auto again = MakeConnection(file, "second", false);
  again->Connect();
  EXPECT_EQ(ScalarText(*again, "select v from t"), "kept");
  EXPECT_EQ(ScalarText(*again, "PRAGMA user_version"), "7");

  // Encrypted -> plain: the system shell reads it again.
  again->ChangePassword("");
  EXPECT_FALSE(again->IsEncrypted());
  again->Disconnect();
  auto r = Shell(file, "select v from t; PRAGMA user_version;");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "kept\n7\n");
  EXPECT_FALSE(FileExists(file + "-rekey"));
}

// `BEGIN IMMEDIATE` holds the write lock, so the other connection waits about its 150 ms busy
// timeout and then fails with `kBusy` and the timeout in the message. The check allows 100 ms for
// timer slack. After `Commit`, the same insert succeeds.
TEST(UniConnection, ALockedDatabaseFailsAfterTheBusyTimeout) {
  TTempDir dir;
  std::string file = dir.File("locked.db");
  auto writer = MakeConnection(file);
  writer->Connect();
  writer->ExecSQL("create table t (v)");
  writer->ExecSQL("BEGIN IMMEDIATE");
  writer->ExecSQL("insert into t values (1)");

  auto other = MakeConnection(file, "", false);
  other->SetBusyTimeoutMs(150);
  other->Connect();
  auto start = std::chrono::steady_clock::now();
  ExpectDbError([&] { other->ExecSQL("insert into t values (2)"); }, {"database is locked", "150 ms"},
                sqlcode::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));  // it waited
  writer->Commit();
  EXPECT_EQ(other->ExecSQL("insert into t values (2)"), 1);
  EXPECT_EQ(ScalarText(*other, "select count(*) from t"), "2");
}

// The `ReadOnly` option refuses writes with `kReadOnly`. A file made read-only by its mode is
// refused too, except when running as the super-user.
TEST(UniConnection, AReadOnlyDatabaseRefusesWritesAndKeepsItsData) {
  TTempDir dir;
  std::string file = dir.File("ro.db");
  {
    auto c = MakeConnection(file);
    c->Connect();
    c->ExecSQL("create table t (v)");
    c->ExecSQL("insert into t values (1)");
  }
  auto ro = MakeConnection(file, "", false);
  ro->SpecificOptions.SetValue("ReadOnly", "True");
  ro->Connect();
  ExpectDbError([&] { ro->ExecSQL("insert into t values (2)"); }, {"readonly database"}, sqlcode::kReadOnly);
  EXPECT_EQ(ScalarText(*ro, "select count(*) from t"), "1");
  ro->Disconnect();
  if (::geteuid() != 0) {  // file modes do not stop the super-user
    ::chmod(file.c_str(), 0444);
    auto c = MakeConnection(file, "", false);
    c->Connect();
    ExpectDbError([&] { c->ExecSQL("insert into t values (2)"); }, {"readonly database"});
  }
}

// `InTransaction` follows `StartTransaction`, `Rollback` and `Commit`. Only the committed 2
// remains.
TEST(UniConnection, TransactionsCommitAndRollBack) {
  auto c = MakeConnection(":memory:");
  c->Connect();
  c->ExecSQL("create table t (v)");
  c->StartTransaction();
  EXPECT_TRUE(c->InTransaction());
  c->ExecSQL("insert into t values (1)");
  c->Rollback();
  EXPECT_FALSE(c->InTransaction());
  c->StartTransaction();
  c->ExecSQL("insert into t values (2)");
  c->Commit();
  EXPECT_EQ(ScalarText(*c, "select group_concat(v) from t"), "2");
}

// `AfterStatement` runs once per successful statement. The DEFINE line and the comment holding ';'
// are not sent as statements, so the counts are 0, 2 and 2, for a total of 4. Execution stops at
// the failing insert, and `ErrorStatement` holds it without its ';'.
TEST(UniScript, RunsStatementsInOrderAndStopsAtTheFirstError) {
  auto c = MakeConnection(":memory:");
  c->Connect();
  TUniScript script(c.get());
  std::vector<int64_t> counts;
  script.AfterStatement = [&](const TUniScript::TStatementResult& r) { counts.push_back(r.RowsAffected); };
  script.SetSQL(
      "create table t (v);\n"
      "insert into t values (1), (2);\n"
      "-- a comment with ; inside\n"
      "DEFINE tbl = t\n"
      "update t set v = v + 1;\n"
      "insert into nowhere values (1);\n"
      "insert into t values (99);");
  ExpectDbError([&] { script.Execute(); }, {"no such table: nowhere"});
  EXPECT_EQ(script.ErrorStatement(), "insert into nowhere values (1)");
  EXPECT_EQ(counts, (std::vector<int64_t>{0, 2, 2}));
  EXPECT_EQ(script.TotalRowsAffected(), 4);
  EXPECT_EQ(ScalarText(*c, "select group_concat(v) from t"), "2,3");  // 99 never inserted
}

// Only `&name` outside quotes is a macro, and it is listed once. `&&defined`, `5&3` and the quoted
// `&notAMacro` are left as they are.
TEST(UniScript, MacrosAreFoundOutsideQuotesAndReplaced) {
  auto c = MakeConnection(":memory:");
  c->Connect();
  TUniScript script(c.get());
  script.SetSQL("create table &name (v); insert into &name values ('&notAMacro'); select &&defined, 5&3;");
  EXPECT_EQ(script.Macros(), (std::vector<std::string>{"name"}));
  script.SetMacro("name", "items");
  EXPECT_EQ(script.ExpandedSQL(),
            "create table items (v); insert into items values ('&notAMacro'); select &&defined, 5&3;");
}

}  // namespace
}  // namespace tabulon
