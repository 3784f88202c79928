// The database writer end to end on real SQLite files: every write mode, the
// binding rules by field type, commits, failing rows and hostile names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "common/TestUtil.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBTableStruct.h"
#include "dbtarget/LiteralExecutors.h"
#include "dbtarget/OneByOneExecutor.h"
#include "dbtarget/sqlite/SqliteWriter.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "platform/Errors.h"
#include "platform/MyIniFile.h"
#include "settings/DBImportSettings.h"
#include "settings/PlatformSettings.h"

namespace tabulon {
namespace {

using test::TTempDir;
using TRows = std::vector<std::vector<std::string>>;

// Fixture for one SQLite file per test: the temporary directory holds target.db, the factory owns
// the connection and the dictionary, and one table structure and one writer are reused by every
// Struct call in a test.
class DBWriterTest : public ::testing::Test {
 protected:
  // The ForceCreateDatabase option is set before Connect, so the connection creates target.db in
  // the fresh temporary directory instead of expecting an existing file.
  void SetUp() override {
    TUniConnection& c = factory.Connection();
    c.Database = dir.File("target.db");
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
  }
  // Tests such as the failed-commit and group tests set a run commit count of 3 or 64. Putting it
  // back to -1, the value with no override, keeps that interval out of the next test.
  void TearDown() override { SetRunCommitCount(-1); }

  TUniConnection& Conn() { return factory.Connection(); }
  void Exec(const std::string& sql) { Conn().ExecSQL(sql); }

  // The structure of a table as the target options fill it.
  void Struct(const std::string& table, const std::string& mode, const std::string& key = "",
              std::vector<std::string> fields = {}) {
    // The structure is cleared and refilled on each call, so a test can switch table, mode or key
    // between runs, as the update and upsert test does.
    ts.SetFactory(&factory);
    ts.Clear();
    ts.TableName = table;
    ts.LoadType = mode;
    ts.UpdateKey = key;
    // FillStruct reads the columns of the table from the database. For an absent table it throws
    // and leaves FieldNames empty, as the test of failures before the first row shows.
    ts.FillStruct();
    // An empty list keeps every column FillStruct found. A list narrows the written fields, so
    // with {"id", "name"} a column qty is never bound.
    if (!fields.empty()) ts.SetFieldNames(fields);
    // The writer keeps pointers to the connection and to ts and reads them at BeforeWork, so both
    // are handed over again after each refill.
    writer.SetConnection(&Conn());
    writer.SetTableStruct(&ts);
  }

  // Feeds rows as the engine does and answers the error of each failing row
  // ("" for the rows written).
  std::vector<std::string> Write(const TRows& rows, bool finish = true) {
    std::vector<std::string> errors;
    // One entry per row, in row order. A row whose SetValue or Write throws leaves its message in
    // that entry, and the loop carries on with the next row as the engine does.
    for (const auto& row : rows) {
      // BeginRecord opens each row, so a value set for an earlier row cannot be written with this
      // one.
      writer.BeginRecord();
      std::string error;
      try {
        // A value that cannot be converted throws here. Write is then skipped, and the reported
        // error is the one from SetValue, not one from the database.
        for (size_t i = 0; i < row.size(); ++i) writer.SetValue(static_cast<int>(i), row[i]);
        writer.Write();
      } catch (const std::exception& e) {
        error = e.what();
      }
      errors.push_back(error);
    }
    // finish false leaves the open transaction alone, so a test can look at commit points with
    // CommittedCount before AfterWork commits the rest.
    if (finish) writer.AfterWork();
    return errors;
  }

  // Rows converted as the reading thread converts them, then written by one
  // WriteGroup; answers what it answered.
  bool WriteGroup(const TRows& rows) {
    // The outer vector is sized once and each inner vector is resized before data() is taken. No
    // later push can then move the converted values that group points to.
    std::vector<std::vector<TConvertedValue>> values(rows.size());
    std::vector<TConvertedRow> group;
    std::string notes;
    for (size_t r = 0; r < rows.size(); ++r) {
      values[r].resize(rows[r].size());
      for (size_t i = 0; i < rows[r].size(); ++i)
        writer.ConvertValue(writer.NextRowIndex() + static_cast<int64_t>(r), static_cast<int>(i), rows[r][i],
                            values[r][i], notes);
      // Each group entry pairs the converted values of a row with its raw texts. Both arrays
      // belong to this function's vectors and to the caller's rows.
      group.push_back({values[r].data(), rows[r].data()});
    }
    // The field count comes from the first row, and every caller passes rows of one width. The
    // result is true when the group was written and false when the writer refused it, for example
    // because GroupRows is 0.
    return writer.WriteGroup(group.data(), static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  }
  // n rows of (id, text) with ids from `first`.
  static TRows Numbered(int first, int n) {
    TRows rows;
    // For example, Numbered(33, 2) gives {"33", "row 33"} and {"34", "row 34"}.
    for (int i = first; i < first + n; ++i) rows.push_back({std::to_string(i), "row " + std::to_string(i)});
    return rows;
  }

  // Rows of a query as texts ("<null>" for NULL).
  TRows Select(const std::string& sql, TUniConnection* conn = nullptr) {
    // The query runs on the given connection when one is passed, as in the failed-commit test.
    // Otherwise it runs on the writer's connection, which can also see rows it has not committed
    // yet.
    TUniQuery q(conn ? conn : &Conn());
    q.SetSQL(sql);
    q.Open();
    TRows rows;
    for (; !q.Eof(); q.Next()) {
      std::vector<std::string> row;
      // NULL becomes "<null>", so a stored empty text ("") and a NULL stay apart in the expected
      // rows.
      for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.IsNull(i) ? "<null>" : q.AsString(i));
      rows.push_back(row);
    }
    return rows;
  }
  // The row count as another connection sees it: only committed rows.
  int64_t CommittedCount(const std::string& table) {
    // A second connection to the same file cannot see rows inside the first connection's open
    // transaction. Its count therefore moves only when the writer commits.
    TUniConnection other;
    other.ProviderName = "SQLite";
    other.Database = Conn().Database;
    other.Connect();
    TUniQuery q(&other);
    q.SetSQL("select count(*) from " + table);
    q.Open();
    return q.AsInteger(0);
  }

  // Members are destroyed in reverse order: writer, then ts, then factory, then dir. The database
  // directory therefore outlives the connection, and ts outlives the writer that points at it.
  TTempDir dir;
  TDBObjectFactory factory{"Sqlite"};
  TDBTableStruct ts;
  TSqliteWriter writer;
};

TEST_F(DBWriterTest, AppendBindsEveryTypeAndConvertsNumbersAndDates) {
  Exec("create table t (i integer, f double, s varchar(20), d date, dt datetime, b boolean, m text, big bigint)");
  Struct("t", "Append");
  ts.DateFormats.Put("d", "dd.mm.yyyy");
  ts.DateFormats.Put("dt", "mm/dd/yy hh:mi:ss AM");
  writer.BeforeWork();
  // The description names the table in brackets. The default strategy writes row by row, not in
  // batches.
  EXPECT_EQ(writer.DestDesc(), "To Table: [t]");
  EXPECT_FALSE(writer.WritesInBatches());
  // The first row uses a decimal comma and a 12-hour clock. The second has padded digits, dot
  // thousands with a comma decimal ("2.500,25" becomes 2500.25), an empty date and "(12)". The
  // third holds the placeholders that stand for no value.
  auto errors = Write({
      {"42", "1,5", "Ann", "31.12.2020", "12/31/20 11:59:00 PM", "true", "memo", "9007199254740993"},
      {" 7 ", "2.500,25", "", "", "N/A", "0", "", "(12)"},  // an accounting negative
      {"", "-", "null", "1900-01-01", "--", "N/A", "(null)", "-"},
  });
  EXPECT_EQ(errors, (std::vector<std::string>{"", "", ""}));
  // The big integer comes back digit for digit with typeof integer. " 7 " is trimmed to 7, "(12)"
  // becomes -12, and 11:59:00 PM becomes 23:59:00. An empty varchar stays "", while an empty
  // integer, "null", "(null)", "N/A", "-" and "--" all become NULL. The date 1900-01-01 in a
  // dd.mm.yyyy column is also stored as NULL without an error.
  EXPECT_EQ(Select("select i, typeof(i), f, s, d, dt, b, m, big, typeof(big) from t"),
            (TRows{{"42", "integer", "1.5", "Ann", "2020-12-31", "2020-12-31 23:59:00", "1", "memo",
                    "9007199254740993", "integer"},
                   {"7", "integer", "2500.25", "", "<null>", "<null>", "0", "", "-12", "integer"},
                   {"<null>", "null", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "null"}}));
}

TEST_F(DBWriterTest, BindingRulesByFieldType) {
  Exec("create table t (i integer, b boolean, f real, s varchar(10), m text, bl blob)");
  Struct("t", "Append");
  writer.BeforeWork();
  // Only the one-by-one executor exposes what it bound for each field, so a failed cast stops the
  // test before Bound is called on null.
  auto* one = dynamic_cast<TOneByOneExecutor*>(writer.Strategy());
  ASSERT_NE(one, nullptr);
  struct Case {
    int field;
    std::string text;
    TParam::Kind kind;
    std::string value;  // text form of what was bound
  } cases[] = {
      {0, "70707070707", TParam::Kind::Integer, "70707070707"},  // beyond 32 bits
      {0, "9223372036854775807", TParam::Kind::Integer, "9223372036854775807"},
      {0, "-9223372036854775808", TParam::Kind::Integer, "-9223372036854775808"},
      {0, "707070707", TParam::Kind::Integer, "707070707"},
      {0, "NumberInt(5)", TParam::Kind::Integer, "5"},
      {0, "(null)", TParam::Kind::Null, ""},
      {1, "-1", TParam::Kind::Integer, "1"},
      {1, "yes", TParam::Kind::Integer, "1"},
      {1, "False", TParam::Kind::Integer, "0"},
      {1, "n/a", TParam::Kind::Null, ""},
      {2, "3", TParam::Kind::Integer, "3"},
      {2, "0.25", TParam::Kind::Float, "0.25"},
      {3, "null", TParam::Kind::Null, ""},
      {3, "NULL", TParam::Kind::Text, "NULL"},
      {4, "", TParam::Kind::Text, ""},
      {5, "caf\xC3\xA9", TParam::Kind::Blob, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    writer.SetValue(c.field, c.text);
    const TOneByOneExecutor::TBoundValue& p = one->Bound(c.field);
    EXPECT_EQ(p.Kind, c.kind) << c.text;
    // Floats are compared by the first four characters of to_string: 0.25 gives "0.250000", which
    // is cut to "0.25". Null cases compare as "".
    std::string bound = p.Kind == TParam::Kind::Integer ? std::to_string(p.Integer)
                        : p.Kind == TParam::Kind::Float ? std::to_string(p.Float).substr(0, 4)
                                                        : p.Kind == TParam::Kind::Null ? "" : p.Text;
    EXPECT_EQ(bound, c.value) << c.text;
  }
  writer.AfterWork();
}

TEST_F(DBWriterTest, FloatsAreReadExactlyAsTheStandardConversionReadsThem) {
  Exec("create table t (f real)");
  Struct("t", "Append");
  writer.BeforeWork();
  auto* one = dynamic_cast<TOneByOneExecutor*>(writer.Strategy());
  // Signs, a leading or trailing dot, long fractions, values past 2^53 and exponents up to 1e300
  // are covered. Each must bind a float equal to what strtod gives for the same text, with exact
  // equality and no tolerance.
  for (const char* v : {"0.1", "1234.5", "-0.25", "+7.75", "5.", ".5", "0.000000000000001", "123456789012.345",
                        "99999999999999.9", "1234567890123456.7", "0.1234567890123456789", "1e300", "-1.5E-7",
                        "3.14159265358979", "100000000000000000000.5", "-0.0"}) {
    writer.SetValue(0, v);
    const auto& b = one->Bound(0);
    ASSERT_EQ(b.Kind, TParam::Kind::Float) << v;
    EXPECT_EQ(b.Float, std::strtod(v, nullptr)) << v;
  }
  writer.AfterWork();
}

TEST_F(DBWriterTest, BadValuesFailTheirRowAloneWithTheFieldAndTheReason) {
  Exec("create table t (i integer, f double, b boolean, s text)");
  Struct("t", "Append");
  writer.BeforeWork();
  // Rows 1 and 7 are valid. Each other row has one bad value: a letter in an integer, two dots in
  // a float, "maybe" for a boolean, trailing garbage, "inf" and a decimal comma in an integer.
  auto errors = Write({
      {"1", "1.5", "1", "a"},
      {"x1", "1.5", "1", "b"},
      {"2", "1.2.3", "1", "c"},
      {"3", "2", "maybe", "d"},
      {"12345678901x", "2", "1", "e"},
      {"4", "inf", "1", "f"},
      {"5", "2", "1", "g"},
      {"2,2", "2", "1", "h"},
  });
  // Each message starts with the executor, the field name and CRLF, then the quoted text and the
  // kind of value expected.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "",
                        "TOneByOneExecutor.SetValue i\r\n'x1' is not a valid integer value",
                        "TOneByOneExecutor.SetValue f\r\n'1.2.3' is not a valid floating point value",
                        "TOneByOneExecutor.SetValue b\r\n'maybe' is not a valid boolean value",
                        "TOneByOneExecutor.SetValue i\r\n'12345678901x' is not a valid integer value",
                        "TOneByOneExecutor.SetValue f\r\n'inf' is not a valid floating point value",
                        "",
                        // the value as the file writes it, not as it was read
                        "TOneByOneExecutor.SetValue i\r\n'2,2' is not a valid integer value",
                    }));
  // Only the two valid rows reach the table. Every bad row failed alone, and the run went on after
  // it.
  EXPECT_EQ(Select("select i, s from t"), (TRows{{"1", "a"}, {"5", "g"}}));
}

// Beyond 64 bits an integer column would keep a rounded real: the row fails
// instead. A real column takes such a number as a real.
TEST_F(DBWriterTest, IntegersBeyondSixtyFourBitsFailTheirRow) {
  Exec("create table t (i integer, big bigint, r real)");
  Struct("t", "Append");
  writer.BeforeWork();
  // Row 1 holds both int64 limits. Rows 2 to 4 go one past the maximum, far past it in a bigint
  // column, and past the minimum through the bracket negative form. Row 5 puts the huge number in
  // the real column.
  auto errors = Write({
      {"9223372036854775807", "-9223372036854775808", "1"},
      {"9223372036854775808", "1", "2"},
      {"1", "100000000000000000000000000", "3"},
      {"(9223372036854775809)", "1", "4"},
      {"5", "5", "100000000000000000000000000"},
  });
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "",
                        "TOneByOneExecutor.SetValue i\r\n'9223372036854775808' is out of range for an integer field",
                        "TOneByOneExecutor.SetValue big\r\n'100000000000000000000000000' is out of range for an "
                        "integer field",
                        "TOneByOneExecutor.SetValue i\r\n'(9223372036854775809)' is out of range for an integer field",
                        "",
                    }));
  // The real column shows 1 as "1.0" and the huge number as "1.0e+26", both with typeof real.
  EXPECT_EQ(Select("select i, typeof(i), big, typeof(big), r, typeof(r) from t"),
            (TRows{{"9223372036854775807", "integer", "-9223372036854775808", "integer", "1.0", "real"},
                   {"5", "integer", "5", "integer", "1.0e+26", "real"}}));
}

TEST_F(DBWriterTest, AConstraintViolationFailsOneRowAndTheRunGoesOn) {
  Exec("create table t (id integer primary key, name text not null)");
  Struct("t", "Append");
  writer.BeforeWork();
  // Row 3 reuses key 1 and row 5 gives "null", which becomes NULL for a NOT NULL column. Row 4's
  // empty text is not NULL and is stored.
  auto errors = Write({{"1", "a"}, {"2", "b"}, {"1", "dup"}, {"3", ""}, {"4", "null"}, {"5", "e"}});
  // The database message follows the statement text, which names one parameter per field as
  // :p_<field>_0.
  const std::string sql = "insert into [t] ([id],[name]) \r\n  values (:p_id_0,:p_name_0) \r\n";
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[2], sql + "UNIQUE constraint failed: t.id");
  EXPECT_EQ(errors[3], "");
  EXPECT_EQ(errors[4], sql + "NOT NULL constraint failed: t.name");
  EXPECT_EQ(Select("select id, name from t order by id"), (TRows{{"1", "a"}, {"2", "b"}, {"3", ""}, {"5", "e"}}));
  // Write finished with AfterWork, so the four rows that succeeded are committed and visible to
  // another connection.
  EXPECT_EQ(CommittedCount("t"), 4);
}

TEST_F(DBWriterTest, TheThousandthRowCommitsAndFinishCommitsTheRest) {
  Exec("create table t (id integer)");
  Struct("t", "Append");
  writer.BeforeWork();
  TRows rows;
  // Rows 1 to 999 stay in the open transaction. The 1000th row is the commit point, and 1001 and
  // 1002 wait for AfterWork.
  for (int i = 1; i <= 999; ++i) rows.push_back({std::to_string(i)});
  Write(rows, false);
  EXPECT_EQ(CommittedCount("t"), 0);
  Write({{"1000"}}, false);
  EXPECT_EQ(CommittedCount("t"), 1000);
  Write({{"1001"}, {"1002"}}, false);
  EXPECT_EQ(CommittedCount("t"), 1000);
  writer.AfterWork();
  EXPECT_EQ(CommittedCount("t"), 1002);
  // AfterWork commits and leaves no transaction open.
  EXPECT_FALSE(Conn().InTransaction());

  // A run of 999 rows commits only at the end.
  writer.BeforeWork();
  // The row counter starts again at BeforeWork. This run's 999 rows reach no commit point even
  // though the table passes 2000 rows, and AfterWork brings the total to 1002 + 999 = 2001.
  Write(TRows(999, {"7"}), false);
  EXPECT_EQ(CommittedCount("t"), 1002);
  writer.AfterWork();
  EXPECT_EQ(CommittedCount("t"), 2001);
}

TEST_F(DBWriterTest, CommitIntervalFromTheSettingAndTheRun) {
  Exec("create table t (id integer)");
  Struct("t", "Append");
  struct Case {
    int config, run;
    int64_t visibleAfter150;
  } cases[] = {{-1, -1, 0}, {100, -1, 100}, {100, 0, 0}, {0, 50, 150}, {-1, 25, 150}};
  for (const auto& c : cases) {
    TDBImportSettings::CommitCount = c.config;
    SetRunCommitCount(c.run);
    // Each case starts from an empty table, so the counts are those of this case alone.
    Exec("delete from t");
    writer.BeforeWork();
    Write(TRows(150, {"1"}), false);
    EXPECT_EQ(CommittedCount("t"), c.visibleAfter150) << c.config << "/" << c.run;
    writer.AfterWork();
    EXPECT_EQ(CommittedCount("t"), 150);
  }
  // The setting is static and outlives the test, so it is put back to -1.
  TDBImportSettings::CommitCount = -1;
}

TEST_F(DBWriterTest, CommitCountIsReadFromConfigIni) {
  // The value lives under [DBImport] CommitCount in the config ini and is only read by
  // LoadSettings.
  TMyIniFile(ConfigIniFileName()).WriteString("DBImport", "CommitCount", "5000");
  TDBImportSettings::LoadSettings();
  EXPECT_EQ(TDBImportSettings::CommitCount, 5000);
  // A value that is not a number, and a missing key, both give -1. The key is deleted last so
  // later tests find no override.
  TMyIniFile(ConfigIniFileName()).WriteString("DBImport", "CommitCount", "lots");
  TDBImportSettings::LoadSettings();
  EXPECT_EQ(TDBImportSettings::CommitCount, -1);
  TMyIniFile(ConfigIniFileName()).DeleteKey("DBImport", "CommitCount");
  TDBImportSettings::LoadSettings();
  EXPECT_EQ(TDBImportSettings::CommitCount, -1);
}

TEST_F(DBWriterTest, ReplaceEmptiesTheTableFirst) {
  Exec("create table t (id integer, name text)");
  Exec("insert into t values (1, 'old'), (2, 'old')");
  Struct("t", "Replace");
  writer.BeforeWork();
  // The table is emptied and committed during BeforeWork, before any row: another connection
  // already sees 0 rows.
  EXPECT_EQ(CommittedCount("t"), 0);
  Write({{"3", "new"}});
  EXPECT_EQ(Select("select id, name from t"), (TRows{{"3", "new"}}));
}

TEST_F(DBWriterTest, AStaleTransactionIsRolledBackBeforeTheRun) {
  Exec("create table t (id integer)");
  Exec("insert into t values (1)");
  Conn().StartTransaction();
  // This insert stays uncommitted in an open transaction. BeforeWork has to roll it back before it
  // clears the table and commits.
  Exec("insert into t values (99)");
  Struct("t", "Replace");
  writer.BeforeWork();  // the stale insert must not survive, the clearing must
  Write({{"2"}});
  EXPECT_EQ(Select("select id from t"), (TRows{{"2"}}));
}

TEST_F(DBWriterTest, UpdateAndUpsertByKey) {
  Exec("create table t (id integer primary key, name text, qty integer default 9)");
  Exec("insert into t values (1, 'a', 1), (2, 'b', 2)");
  // Only id and name are mapped, so qty is never written by the update.
  Struct("t", "Update", "id", {"id", "name"});
  writer.BeforeWork();
  // A key that matches nothing updates nothing, and says so.
  EXPECT_EQ(Write({{"2", "B"}, {"3", "c"}}),
            (std::vector<std::string>{"", "The row matched no key: no row of the table has this id, nothing was updated"}));
  // Row 2 gets its new name and keeps qty 2, and nothing was added for key 3.
  EXPECT_EQ(Select("select id, name, qty from t order by id"), (TRows{{"1", "a", "1"}, {"2", "B", "2"}}));

  // The mode is matched regardless of case, and this second Struct call sets up a new run with the
  // same writer.
  Struct("t", "upsert", "id", {"id", "name"});
  writer.BeforeWork();
  Write({{"1", "A"}, {"4", "d"}});
  // INSERT OR REPLACE replaces the whole row: unmapped fields take their default.
  EXPECT_EQ(Select("select id, name, qty from t order by id"),
            (TRows{{"1", "A", "9"}, {"2", "B", "2"}, {"4", "d", "9"}}));
}

TEST_F(DBWriterTest, UpdateWithoutItsKeyStopsBeforeAnyRow) {
  Exec("create table t (id integer, name text)");
  Exec("insert into t values (1, 'a')");
  Struct("t", "Update", "code");
  // The key names a column the table does not have. BeforeWork throws before it clears or writes
  // anything and leaves no transaction open.
  EXPECT_THROW(writer.BeforeWork(), EError);
  EXPECT_EQ(Select("select name from t"), (TRows{{"a"}}));
  EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(DBWriterTest, UpdateAndUpsertNeedAUniqueKey) {
  struct {
    const char* table;
    const char* mode;
    const char* key;
    std::vector<std::string> fields;
    const char* error;  // "" when the run may start
  } cases[] = {
      {"create table t (k text, v text)", "Upsert", "k", {}, "Table t has no primary key or unique index on k: update and upsert need one"},
      {"create table t (k text, v text)", "Update", "k", {}, "Table t has no primary key or unique index on k: update and upsert need one"},
      {"create table t (k text, v text)", "Upsert", "", {}, "Table t has no primary key or unique index: upsert needs one"},
      {"create table t (k text, j text, v text, unique (k, j))", "Upsert", "k", {}, "has no primary key or unique index on k"},
      {"create table t (k text, j text, v text, primary key (k, j))", "Update", "k", {}, "has no primary key or unique index on k"},
      {"create table t (k text primary key, v text)", "Upsert", "k", {"v"}, "UpdateKey: k is not one of the written fields"},
      {"create table t (k integer primary key, v text)", "Upsert", "K", {}, ""},
      {"create table t (k text unique, v text)", "Update", "k", {}, ""},
      {"create table t (k text, v text); create unique index tk on t (k)", "upsert", "k", {}, ""},
      {"create table t (id integer primary key, v text)", "Upsert", "", {}, ""},
      {"create table t (k text, v text)", "Append", "k", {}, ""},
  };
  for (const auto& c : cases) {
    Exec("drop table if exists t");
    std::string sql = c.table;
    // Statements split at "; ": the text before it runs and is erased up to the separator, and the
    // last part runs after the loop. The unique-index case first runs "create table t (k text, v
    // text)" and then "create unique index tk on t (k)".
    for (size_t at; (at = sql.find("; ")) != std::string::npos; sql.erase(0, at + 2)) Exec(sql.substr(0, at));
    Exec(sql);
    // One existing row is the witness: a refused run must not have cleared or changed the table.
    Exec("insert into t (v) values ('old')");
    Struct("t", c.mode, c.key, c.fields);
    std::string error;
    try {
      writer.BeforeWork();
      writer.AfterWork();
    } catch (const std::exception& e) {
      error = e.what();
    }
    // An empty expected error means the run must start. Otherwise a substring of the message is
    // enough.
    if (*c.error == 0)
      EXPECT_EQ(error, "") << c.table << " " << c.mode;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.table << " " << c.mode << ": " << error;
    EXPECT_EQ(Select("select count(*) from t"), (TRows{{"1"}})) << c.table;
    EXPECT_FALSE(Conn().InTransaction());
  }
}

TEST_F(DBWriterTest, AFullDatabaseLosesOnlyTheOpenBatchAndSaysSo) {
  Exec("create table t (id integer, s text)");
  Struct("t", "Append");
  writer.BeforeWork();
  TRows rows;
  // The file may grow only 100 pages past its size here, so rows with a 200-byte filler fill it
  // after a few thousand rows.
  int64_t pages = std::stoll(Select("pragma page_count")[0][0]);
  Exec("pragma max_page_count = " + std::to_string(pages + 100));
  const std::string filler(200, 'x');
  int64_t written = 0;
  bool faulted = false;
  for (int i = 1; i <= 5000 && !faulted; ++i) {
    writer.BeginRecord();
    writer.SetValue(0, std::to_string(i));
    writer.SetValue(1, filler);
    try {
      writer.Write();
      ++written;
      // The 1000-row commit points show in UnsavedRows: after 1234 rows, 234 are unsaved.
      EXPECT_EQ(writer.UnsavedRows(), written % 1000);
    } catch (const ETargetFault& f) {
      faulted = true;
      EXPECT_NE(std::string(f.what()).find("database or disk is full"), std::string::npos) << f.what();
      // A fault inside Write reports the current row as not saved and counts the rows of the open
      // batch as lost.
      EXPECT_EQ(f.CurrentRow, ETargetFault::crNotSaved);
      EXPECT_EQ(f.RowsNotSaved, written % 1000);
    }
  }
  ASSERT_TRUE(faulted);
  ASSERT_GT(written, 1000);  // the first batch was committed before the disk filled
  writer.AfterWork();
  // Only whole committed batches remain. If the fault came after 2345 rows, 2000 stay.
  EXPECT_EQ(CommittedCount("t"), written - written % 1000);
  EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(DBWriterTest, AFailedCommitIsATargetFaultNamingTheLostRows) {
  Exec("create table t (id integer)");
  Struct("t", "Append");
  // A commit every 3 rows: rows 1 to 3 are committed during the Write below, and rows 4 and 5 stay
  // open.
  SetRunCommitCount(3);
  writer.BeforeWork();
  Write({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}, false);
  // A reader on another connection keeps the commit from taking its lock.
  TUniConnection other;
  other.ProviderName = Conn().ProviderName;
  other.Database = Conn().Database;
  other.Connect();
  // The other connection reads inside its own transaction and keeps holding the database while the
  // writer tries to commit.
  other.ExecSQL("begin");
  Select("select count(*) from t", &other);
  // With no busy wait, the commit fails at once instead of waiting for the reader.
  Conn().ExecSQL("pragma busy_timeout = 0");
  std::string error;
  int64_t lost = -1;
  try {
    writer.BeginRecord();
    writer.SetValue(0, "6");
    // Row 6 is a commit point (6 % 3 == 0). The row itself is written and then lost with its batch
    // when the commit fails, so CurrentRow is crWritten.
    writer.Write();
  } catch (const ETargetFault& f) {
    error = f.what();
    lost = f.RowsNotSaved;
    EXPECT_EQ(f.CurrentRow, ETargetFault::crWritten);
  }
  // The reader lets go before AfterWork, and the three earlier committed rows are all that stay.
  other.ExecSQL("rollback");
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  EXPECT_EQ(lost, 3);  // rows 4 to 6
  EXPECT_FALSE(Conn().InTransaction());
  writer.AfterWork();
  EXPECT_EQ(CommittedCount("t"), 3);
}

TEST_F(DBWriterTest, HostileNamesAndHugeValues) {
  // The names hold a bracket, a quote, a double quote with SQL after it, a semicolon, a line
  // break, escaped bytes, and two names that differ only in a space and a dash.
  const std::vector<std::string> names = {"a]b", "Sachverhalt L+L", "it's", "x\"; drop table keep; --",
                                          "semi;colon", "line\nbreak", "caf\xC3\xA9", "Order Date", "Order-Date"};
  Exec("create table keep (v)");
  TDBHelper& h = factory.Dictionary().Helper();
  // The table name is itself hostile. Every identifier goes through the dictionary helper's
  // QuoteName, as the writer's own statements must.
  std::string create = "create table " + h.QuoteName("t]; --") + " (";
  for (size_t i = 0; i < names.size(); ++i) create += (i ? "," : "") + h.QuoteName(names[i]) + " text";
  Exec(create + ")");
  Struct("t]; --", "Append");
  writer.BeforeWork();
  // The 100 KiB value carries a quote at offset 5000 and a line break at offset 6000. Other values
  // hold SQL text, a CRLF, escaped bytes and control bytes.
  std::string big(100 * 1024, 'x');
  big[5000] = '\'';
  big[6000] = '\n';
  std::vector<std::string> row = {"1", "L+L", "O'Brien", "'); drop table keep; --", "a;b", "x\r\ny",
                                  "\xD0\x96\xE5\x90\x8D", big, "\x01\x02"};
  EXPECT_EQ(Write({row}), std::vector<std::string>{""});
  // Every value must come back byte for byte. Table keep must still exist and be empty, so nothing
  // in a name or value ran as SQL.
  EXPECT_EQ(Select("select * from \"t]; --\""), TRows{row});
  EXPECT_EQ(Select("select count(*) from keep"), (TRows{{"0"}}));
}

TEST_F(DBWriterTest, UseUnicodeOffKeepsEveryCharacter) {
  Exec("create table t (s varchar(50), m text)");
  // The option is set before the run is prepared, so the executor built at BeforeWork reports
  // UseUnicode as false.
  Conn().SpecificOptions.SetValue("UseUnicode", "False");
  Struct("t", "Append");
  writer.BeforeWork();
  auto* one = dynamic_cast<TOneByOneExecutor*>(writer.Strategy());
  EXPECT_FALSE(one->UseUnicode());
  const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87 \xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0";
  Write({{cjk, cjk}});
  // The escaped multibyte text still comes back unchanged in both the varchar(50) and the text
  // column.
  EXPECT_EQ(Select("select s, m from t"), (TRows{{cjk, cjk}}));
}

TEST_F(DBWriterTest, AutoDetectDatesAreResolvedFromTheSample) {
  Exec("create table t (d date, e datetime)");
  Struct("t", "Append");
  ts.DateFormats.Put("d", "Auto Detect");
  ts.DateFormats.Put("e", "auto detect");
  // The marker is matched regardless of case, and while a column waits for detection the writer
  // asks for sample rows.
  EXPECT_TRUE(writer.WantsSourceSample());
  writer.ReadSourceSample({{"31.12.2020", "x"}, {"01.02.2021", ""}});
  EXPECT_EQ(ts.DateFormats.Value("d"), "dd.mm.yyyy");
  // The samples of column e hold no date, so it gets the default layout. Once both are resolved,
  // no sample is wanted any more.
  EXPECT_EQ(ts.DateFormats.Value("e"), "yyyy-mm-dd hh24:mi:ss");  // nothing to detect from: the default
  EXPECT_FALSE(writer.WantsSourceSample());
  writer.BeforeWork();
  Write({{"05.06.2022", "2022-06-05 01:02:03"}});
  EXPECT_EQ(Select("select d, e from t"), (TRows{{"2022-06-05", "2022-06-05 01:02:03"}}));

  // Without sample rows each value is read in its own layout.
  Exec("delete from t");
  ts.DateFormats.Put("d", "Auto Detect");
  // An empty sample leaves d on Auto Detect, while e keeps the layout resolved earlier.
  writer.ReadSourceSample({});
  writer.BeforeWork();
  Write({{"12/31/2020", "2020-12-31 10:11:12"}});
  EXPECT_EQ(Select("select d, e from t"), (TRows{{"2020-12-31", "2020-12-31 10:11:12"}}));
}

TEST_F(DBWriterTest, DatesThatCannotBeConvertedFailWithTheParsersMessage) {
  Exec("create table t (d date, n integer)");
  Struct("t", "Append");
  ts.DateFormats.Put("d", "Excel Date");
  writer.BeforeWork();
  // Excel serial 43831 is 2020-01-01 and 43832 is 2020-01-02. The huge serial fails with the date
  // parser's message, and only its own row fails.
  auto errors = Write({{"43831", "1"}, {"99999999", "2"}, {"43832", "3"}});
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "TOneByOneExecutor.SetValue d\r\n'99999999' is not a valid date and time");
  EXPECT_EQ(Select("select d, n from t"), (TRows{{"2020-01-01", "1"}, {"2020-01-02", "3"}}));
}

TEST_F(DBWriterTest, FailuresBeforeTheFirstRow) {
  Exec("create table t (id integer)");
  // Set up by hand instead of with Struct, so the error from FillStruct reaches the test.
  ts.SetFactory(&factory);
  ts.TableName = "missing";
  try {
    ts.FillStruct();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "no such table: missing");
  }
  EXPECT_TRUE(ts.FieldNames.empty());
  writer.SetConnection(&Conn());
  writer.SetTableStruct(&ts);
  try {
    // BeforeWork refuses to start while the structure has no field names.
    writer.BeforeWork();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "FieldNames is not init.");
  }
  // A mapped field the table lacks: the statement text and the database's message.
  Struct("t", "Append", "", {"id", "nope"});
  try {
    writer.BeforeWork();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "insert into [t] ([id],[nope]) \r\n  values (:p_id_0,:p_nope_0) \r\n"
                           "table t has no column named nope");
  }
  EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(DBWriterTest, StrategiesByName) {
  Exec("create table t (id integer primary key, name text)");
  struct Case {
    const char* requested;
    const char* used;
    bool batches;
  } cases[] = {{"", "one_by_one", false},
               {"values_array", "values_array", true},
               {"simple_upsert", "simple_upsert", true},
               {"batch_operate", "one_by_one", false},
               {"loader", "one_by_one", false},
               {"nonsense", "one_by_one", false}};
  for (const auto& c : cases) {
    // The requested name stays on the writer and is read by each BeforeWork.
    writer.RequestedStrategy = c.requested;
    Struct("t", "Append", "id");
    writer.BeforeWork();
    EXPECT_EQ(writer.StrategyName(), c.used) << c.requested;
    EXPECT_EQ(writer.WritesInBatches(), c.batches) << c.requested;
    writer.AfterWork();
  }
}

TEST_F(DBWriterTest, ValuesArrayRetriesAFailingBatchRowByRow) {
  Exec("create table t (id integer primary key, name text)");
  Exec("insert into t values (3, 'old')");
  writer.RequestedStrategy = "values_array";
  Struct("t", "Append");
  writer.BeforeWork();
  auto* strategy = dynamic_cast<TValuesArrayExecutor*>(writer.Strategy());
  ASSERT_NE(strategy, nullptr);
  // Head is the fixed start of the multi-row insert, with the VALUES tuples appended after it.
  EXPECT_EQ(strategy->Head(), "insert into [t] ([id],[name]) \r\n  values");
  TRows rows;
  for (int i = 1; i <= 99; ++i) rows.push_back({std::to_string(i + 10), "n"});
  // Ids 11 to 109, with key 3 added at index 5, make 100 rows. Key 3 already exists in the table.
  rows.insert(rows.begin() + 5, {"3", "it's"});
  std::vector<std::string> errors = Write(rows, false);
  // The 100th row flushes the batch: its failure names the rows that failed.
  EXPECT_EQ(errors.back(), "UNIQUE constraint failed: t.id\r\n");
  EXPECT_EQ(writer.FailedRowsText(), "\r\n3,'it''s'");
  Write({{"200", "x"}}, true);
  // Count 101 is the old row 3, plus the 99 good rows of the failed batch written one by one, plus
  // row 200. Row 3 keeps its old name.
  EXPECT_EQ(Select("select count(*) from t"), (TRows{{"101"}}));
  EXPECT_EQ(Select("select name from t where id = 3"), (TRows{{"old"}}));
}

TEST_F(DBWriterTest, SimpleUpsertUpdatesOrInserts) {
  // With no unique key the table could not take INSERT OR REPLACE. This strategy updates by id and
  // inserts the rows the update did not reach.
  Exec("create table t (id integer, name text)");  // no key: only the UPDATE decides
  Exec("insert into t values (1, 'a')");
  writer.RequestedStrategy = "simple_upsert";
  Struct("t", "Upsert", "id");
  writer.BeforeWork();
  EXPECT_EQ(Write({{"1", "A"}, {"2", "b'"}}), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Select("select id, name from t order by id"), (TRows{{"1", "A"}, {"2", "b'"}}));
}

TEST_F(DBWriterTest, AValueFailingHalfWayLeavesNothingForTheNextRow) {
  Exec("create table t (n integer unique, s text)");
  for (const char* strategy : {"", "values_array", "simple_upsert"}) {
    Exec("delete from t");
    writer.RequestedStrategy = strategy;
    // The one-by-one pass switches to Append. The batching strategies run as Upsert on the unique
    // column n.
    Struct("t", "Upsert", "n");
    if (std::string(strategy).empty()) Struct("t", "Append");
    writer.BeforeWork();
    // The engine stops a record at its first failing value and calls Write only
    // for complete ones: the second record's value must not leak into the third.
    writer.BeginRecord();
    // Record 1 is complete and written. Record 2 is abandoned without Write, and record 3 fails on
    // its first value.
    writer.SetValue(0, "1");
    writer.SetValue(1, "one");
    writer.Write();
    writer.BeginRecord();
    writer.SetValue(0, "2");
    writer.SetValue(1, "two");
    writer.BeginRecord();
    EXPECT_THROW(writer.SetValue(0, "bad"), EError);
    writer.BeginRecord();
    // Record 4 sets only n, so its s must be NULL. If "two" from record 2 had survived, it would
    // show here.
    writer.SetValue(0, "3");
    writer.Write();
    writer.AfterWork();
    EXPECT_EQ(Select("select n, s from t order by n"), (TRows{{"1", "one"}, {"3", "<null>"}})) << strategy;
  }
}

// One INSERT of many rows costs SQLite far less than one per row; it is used only
// where it stores exactly what row-by-row statements store.
TEST_F(DBWriterTest, GroupsOnlyWhereOneStatementStoresWhatRowByRowStores) {
  struct TCase {
    const char* name;
    std::vector<std::string> sql;  // run after the table t (id, s) is made
    const char* mode;
    int rows;  // GroupRows expected
  };
  // Two fields give groups of 32 rows. Update writes one row per statement. An ON CONFLICT FAIL
  // key, triggers (temporary ones too) and foreign keys all make one statement store something
  // other than row-by-row statements, so they get 0.
  const TCase cases[] = {
      {"append", {}, "Append", 32},
      {"replace", {}, "Replace", 32},
      {"upsert", {}, "Upsert", 32},
      {"update: one row per statement", {}, "Update", 0},
      {"a failing key keeps the statement's earlier rows",
       {"drop table t", "create table t (id integer primary key on conflict fail, s text)"}, "Append", 0},
      {"a trigger", {"create trigger tr after insert on t begin select 1; end"}, "Append", 0},
      {"a temporary trigger", {"create temp trigger tr after insert on main.t begin select 1; end"}, "Append", 0},
      {"foreign keys checked at the end of the statement", {"pragma foreign_keys = on"}, "Append", 0},
  };
  for (const TCase& c : cases) {
    // Each case rebuilds the table and turns foreign keys off, so nothing from the previous case
    // remains.
    Exec("drop trigger if exists tr");
    Exec("drop table if exists t");
    Exec("pragma foreign_keys = off");
    Exec("create table t (id integer primary key, s text)");
    for (const std::string& sql : c.sql) Exec(sql);
    Struct("t", c.mode, "id");
    writer.BeforeWork();
    EXPECT_EQ(writer.GroupRows(), c.rows) << c.name;
    if (c.rows > 0) {
      // A group of exactly GroupRows rows is accepted and advances NextRowIndex by its size.
      EXPECT_TRUE(WriteGroup(Numbered(1, c.rows))) << c.name;
      EXPECT_EQ(writer.NextRowIndex(), c.rows) << c.name;
    } else {
      // Where grouping is off, WriteGroup refuses and writes nothing, and NextRowIndex stays 0.
      EXPECT_FALSE(WriteGroup(Numbered(1, 2))) << c.name;
      EXPECT_EQ(writer.NextRowIndex(), 0) << c.name;
    }
    writer.AfterWork();
    EXPECT_EQ(CommittedCount("t"), c.rows) << c.name;
  }
  Exec("pragma foreign_keys = off");

  // Forty fields: 999 parameters take 24 rows.
  std::string columns = "c0 integer";
  for (int i = 1; i < 40; ++i) columns += ", c" + std::to_string(i) + " text";
  Exec("create table w (" + columns + ")");
  Struct("w", "Append");
  writer.BeforeWork();
  // 999 / 40 = 24 full rows (24 × 40 = 960), while 25 rows would need 1000 parameters.
  EXPECT_EQ(writer.GroupRows(), 24);
  writer.AfterWork();
}

TEST_F(DBWriterTest, AGroupStoresItsRowsAsRowByRowAndARefusedGroupKeepsNone) {
  Exec("create table t (id integer primary key, s text, d date, f real, n integer, b blob)");
  Struct("t", "Append");
  ts.DateFormats.Put("d", "dd.mm.yyyy");
  SetRunCommitCount(64);
  writer.BeforeWork();
  ASSERT_EQ(writer.GroupRows(), 32);
  // Row 2 holds an empty text, an empty date, "-", a padded number and an empty blob. Row 3 holds
  // an accounting negative. Rows 4 to 32 fill the group.
  TRows rows = {{"1", "Ann", "31.12.2020", "1.5", "7", "raw"}, {"2", "", "", "-", " 12 ", ""},
                {"3", "K\xC3\xB6ln", "01.02.1990", "12.345", "(5)", "x"}};
  for (int i = 4; i <= 32; ++i) rows.push_back({std::to_string(i), "r", "01.01.2000", "0.5", "1", "b"});
  ASSERT_TRUE(WriteGroup(rows));
  // 32 of 64 rows are written, so the group sits in the open transaction without any commit.
  EXPECT_EQ(writer.UnsavedRows(), 32);
  EXPECT_EQ(CommittedCount("t"), 0);
  // The same rows one by one into a second table: the same values and types.
  std::string asRows = "select id, typeof(s), s, typeof(d), d, typeof(f), f, typeof(n), n, typeof(b), b from ";
  TRows grouped = Select(asRows + "t order by id");
  ASSERT_EQ(grouped.size(), 32u);
  EXPECT_EQ(grouped[0], (std::vector<std::string>{"1", "text", "Ann", "text", "2020-12-31", "real", "1.5", "integer",
                                                  "7", "blob", "raw"}));
  // The empty text stays text, the empty date and "-" become NULL, " 12 " becomes the integer 12,
  // and the empty blob stays a blob, not NULL.
  EXPECT_EQ(grouped[1], (std::vector<std::string>{"2", "text", "", "null", "<null>", "null", "<null>", "integer",
                                                  "12", "blob", ""}));
  EXPECT_EQ(grouped[2][8], "-5");

  // A group with a key taken: refused whole, nothing of it stays, the run goes on.
  TRows clash = Numbered(33, 32);
  // Index 20 is id 53, which becomes 5, a key already taken, so the whole group must be refused.
  clash[20][0] = "5";
  EXPECT_FALSE(WriteGroup(clash));
  EXPECT_EQ(Select("select count(*) from t")[0][0], "32");
  EXPECT_EQ(writer.NextRowIndex(), 32);
  EXPECT_EQ(writer.UnsavedRows(), 32);
  // The refused group removed only its own rows. The 32 earlier rows are still pending in the open
  // transaction.
  EXPECT_TRUE(Conn().InTransaction());
  // The 64th row commits, as it does row by row.
  ASSERT_TRUE(WriteGroup(Numbered(33, 32)));
  EXPECT_EQ(CommittedCount("t"), 64);
  EXPECT_EQ(writer.UnsavedRows(), 0);
  // A group never holds a commit point: 32 rows from the 113th would cross the 128th.
  Write(Numbered(65, 48), false);
  EXPECT_EQ(writer.GroupRows(), 0);
  // Rows 113 to 128 go one by one and the 128th commits. A group from 129 ends at 160, before 192,
  // so grouping is back to 32.
  Write(Numbered(113, 16), false);
  EXPECT_EQ(CommittedCount("t"), 128);
  EXPECT_EQ(writer.GroupRows(), 32);
  writer.AfterWork();

  // Rows of one by one and of groups read back the same.
  Exec("create table u (id integer primary key, s text, d date, f real, n integer, b blob)");
  Struct("u", "Append");
  ts.DateFormats.Put("d", "dd.mm.yyyy");
  writer.BeforeWork();
  // The same 32 rows, written one by one into u, must read back with the same values and types as
  // the group stored in t.
  Write(rows);
  EXPECT_EQ(Select(asRows + "u order by id"), grouped);
}

TEST_F(DBWriterTest, AFullDatabaseFailingAGroupLosesTheOpenBatchAndSaysSo) {
  Exec("create table t (id integer, s text)");
  Struct("t", "Append");
  writer.BeforeWork();
  int64_t pages = std::stoll(Select("pragma page_count")[0][0]);
  Exec("pragma max_page_count = " + std::to_string(pages + 100));
  const std::string filler(200, 'x');
  int64_t written = 0;
  bool faulted = false;
  for (int g = 0; g < 200 && !faulted; ++g) {
    // Single rows are written until the commit point. For example, after 992 rows a group would
    // end at 1024 and pass 1000, so rows 993 to 1000 go one at a time.
    if (writer.GroupRows() == 0) {  // the rows up to a commit go one by one
      Write({{std::to_string(written + 1), filler}}, false);
      ++written;
      continue;
    }
    TRows rows;
    for (int i = 0; i < 32; ++i) rows.push_back({std::to_string(written + i + 1), filler});
    try {
      if (WriteGroup(rows)) written += 32;
    } catch (const ETargetFault& f) {
      faulted = true;
      EXPECT_NE(std::string(f.what()).find("database or disk is full"), std::string::npos) << f.what();
      // The fault reports the rows of the open batch as lost, the same count as in the row-by-row
      // test.
      EXPECT_EQ(f.RowsNotSaved, written % 1000);
    }
  }
  ASSERT_TRUE(faulted);
  ASSERT_GT(written, 1000);
  writer.AfterWork();
  // Only whole committed batches of 1000 remain after AfterWork.
  EXPECT_EQ(CommittedCount("t"), written - written % 1000);
}

}  // namespace
}  // namespace tabulon
