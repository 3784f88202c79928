// The SQLite helper's quoting and dialect, and the dictionary's reads of tables,
// columns, keys, auto-increment and indexes — with names that try to break out.
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBDictionary.h"
#include "dbtarget/sqlite/SqliteDBHelper.h"
#include "dbtarget/TableCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "dbtarget/UniSqlExecutor.h"

namespace tabulon {
namespace {

// Names a user or a source file header may bring.
const std::vector<std::string>& NastyNames() {
  // Built once on first call and shared by every test. The names carry brackets, single and double
  // quotes, semicolons, comment markers, a line break, an embedded blank, a 300-character name and
  // non-ASCII bytes, so each quoting path is exercised.
  static const std::vector<std::string> names = {
      "]",       "a]b",      "x]; drop table keep; --", "'",   "x'); drop table keep; --",
      ";",       "\"",       "a\"b]c",                  "line\nbreak", "[x",
      "a[b]",    "My Table", std::string(300, 'n'),     "caf\xC3\xA9",
  };
  return names;
}

// Every test gets its own in-memory database holding the table "keep". Tests that use hostile
// names check at the end that "keep" still exists, which shows that no name or value ran as extra
// SQL.
class DictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn.ProviderName = "SQLite";
    conn.Database = ":memory:";
    conn.Connect();
    conn.ExecSQL("create table keep (v)");
    // The dictionary is created only after Connect, bound to this connection.
    dict = TDBObjectFactory::CreateDictionary(&conn);
  }

  std::string Scalar(const std::string& sql) {
    TUniQuery q(&conn);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? "<none>" : q.AsString(0);
  }

  TUniConnection conn;
  std::unique_ptr<TDBDictionary> dict;
  // A standalone helper, not taken from the factory. Its quoting must match the names the
  // dictionary reads back.
  TSqliteDBHelper helper;
};

// Brackets are the default quote, and a name already wrapped in brackets is kept as it is. A name
// containing "]" switches to double quotes, with inner double quotes doubled: a"]b becomes
// "a""]b". "[]" and "[a]b]" also fall back to double quotes. An empty name gives [].
TEST(SqliteDBHelper, QuotesEveryNameAsOneIdentifier) {
  TSqliteDBHelper h;
  struct Case {
    std::string name, quoted;
  } cases[] = {
      {"My Table", "[My Table]"}, {"[x]", "[x]"},           {"a]b", "\"a]b\""},
      {"a\"]b", "\"a\"\"]b\""},   {"[a]b]", "\"[a]b]\""},    {"a[b", "[a[b]"},
      {"[]", "\"[]\""},           {"x'; --", "[x'; --]"},    {"", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.QuoteName(c.name), c.quoted) << c.name;
  // The explicit length 3 keeps the NUL inside the name instead of ending the string there.
  EXPECT_THROW(h.QuoteName(std::string("a\0b", 3)), EError);

  // An empty schema drops the qualifier, and the table name is trimmed of blanks.
  EXPECT_EQ(h.GetQualifiedName("", " t "), "[t]");
  EXPECT_EQ(h.GetQualifiedName("main", "t"), "[main].[t]");
  EXPECT_EQ(h.QuoteNameList({"a", "b c", "d]"}), "[a],[b c],\"d]\"");
  EXPECT_EQ(h.GetLimitSql("select * from [t]", 100), "select * from [t] limit 100");
  EXPECT_EQ(h.EscapeString("it's"), "it''s");
  EXPECT_EQ(h.GetParamExpression("p1", "INTEGER"), ":p1");
  // The key column "a" does not appear in the SQL. INSERT OR REPLACE does the upsert, with CR LF
  // between the two clauses.
  EXPECT_EQ(h.GetUpsertSql("", "t", {":a", ":b"}, {"a", "b c"}, "a"),
            "INSERT OR REPLACE INTO [t] ([a],[b c])\r\nVALUES (:a,:b)");
  // Empty because this helper does not ask for a date function. The next test shows what happens
  // when a subclass does.
  EXPECT_EQ(h.GetStringToDateFunction(ftDateTime), "");
  EXPECT_TRUE(h.UseTransaction());
  EXPECT_EQ(h.GetCommitCount(), 1000);
  EXPECT_EQ(h.GetClobTypeName(), "CLOB");
}

// The error text names the runtime class, here the local TNeedy, not TSqliteDBHelper.
TEST(SqliteDBHelper, AKindThatNeedsADateFunctionMustGiveOne) {
  struct TNeedy : TSqliteDBHelper {
    bool NeedStringToDateFunction() const override { return true; }
  } needy;
  try {
    needy.GetStringToDateFunction(ftDate);
    ADD_FAILURE();
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Class: TNeedy Should implement GetStringToDateFunction");
  }
}

TEST_F(DictionaryTest, QuotedNamesCreateExactlyTheNameAndReadBack) {
  for (const auto& name : NastyNames()) {
    std::string q = helper.QuoteName(name);
    // The column name is the table name plus "_col", so quoting is checked for both the table and
    // the column.
    conn.ExecSQL("create table " + q + " (" + helper.QuoteName(name + "_col") + " INTEGER)");
    TUniQuery check(&conn);
    // The name is bound as a parameter, so this check does not depend on the quoting under test.
    check.SetSQL("select count(*) from sqlite_master where name = :n");
    check.ParamByName("n").AsString(name);
    check.Open();
    EXPECT_EQ(check.AsInteger(0), 1) << name;
    check.Close();

    auto info = dict->GetTableInfo("", name);
    ASSERT_EQ(info->FieldNames.size(), 1u) << name;
    EXPECT_EQ(info->FieldNames[0], name + "_col");
    EXPECT_EQ(dict->GetFieldNames("", name), std::vector<std::string>{name + "_col"});
    EXPECT_EQ(dict->GetDBFieldTypes("", name).Count(), 1u);

    // Writing through the quoted names, values bound as parameters.
    TUniQuery write(&conn);
    // An empty key column. The value goes in through the ":p0" parameter, not through the SQL
    // text.
    write.SetSQL(helper.GetUpsertSql("", name, {":p0"}, {name + "_col"}, ""));
    // The value holds a quote and statement text. Bound as a parameter, it must be stored and read
    // back unchanged.
    write.ParamByName("p0").AsString("1'); drop table keep; --");
    // ExecSQL answers the affected row count, here one inserted row.
    EXPECT_EQ(write.ExecSQL(), 1) << name;
    TUniQuery read(&conn);
    read.SetSQL(dict->GetSelectSql("", name));
    read.Open();
    EXPECT_EQ(read.AsString(name + "_col"), "1'); drop table keep; --");
    read.Close();
    // Each table is dropped so the next name starts from an empty schema apart from "keep".
    conn.ExecSQL("drop table " + q);
  }
  EXPECT_EQ(Scalar("select count(*) from sqlite_master where name = 'keep'"), "1");
}

TEST_F(DictionaryTest, ReadsTypesKeysAutoIncrementAndIndexes) {
  // The table covers a declared AUTOINCREMENT key, a default with NOT NULL, sized and unsized
  // numerics, and a plain text column.
  conn.ExecSQL(
      "create table t (id INTEGER PRIMARY KEY AUTOINCREMENT, name NVARCHAR(255) DEFAULT 'x' NOT NULL,"
      " price NUMERIC(10,2), code VARCHAR(20), note TEXT, amount DECIMAL, flag BOOLEAN)");
  conn.ExecSQL("create unique index ux_code on t (code)");
  conn.ExecSQL("create index ix_two on t (price, name)");
  conn.ExecSQL("create view v as select * from t");

  auto info = dict->GetTableInfo("", "t");
  EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"id", "name", "price", "code", "note", "amount", "flag"}));
  // Types come back lower-cased with their sizes and precision kept, in column order.
  EXPECT_EQ(info->FieldTypes.Join("|"),
            "id=integer|name=nvarchar(255)|price=numeric(10,2)|code=varchar(20)|note=text|amount=decimal|flag=boolean");
  EXPECT_TRUE(TTableInfo::IsTrue(info->NotNulls, "name"));
  EXPECT_FALSE(TTableInfo::IsTrue(info->NotNulls, "price"));
  EXPECT_EQ(info->DefaultValues.Value("name"), "'x'");
  // PrimaryKeys maps each key column to its 1-based position in the key.
  EXPECT_EQ(info->PrimaryKeys.Join("|"), "id=1");
  // Declared AUTOINCREMENT, reported even before the first row is written.
  EXPECT_EQ(info->AutoIncrements.Join("|"), "id=-1");
  // Index columns are listed in index order, so ix_two reads "price,name", not the table's column
  // order.
  EXPECT_EQ(info->Indexes.Join("|"), "ux_code=code|ix_two=price,name");
  EXPECT_EQ(info->IndexKinds.Join("|"), "ux_code=UNIQUE|ix_two=NON_UNIQUE");

  conn.ExecSQL("insert into t (name) values ('a')");
  // Still -1 after a row is written, so the value does not follow the sequence's current value.
  EXPECT_EQ(dict->GetTableInfo("", "t")->AutoIncrements.Join("|"), "id=-1");
  // The internal sequence table that AUTOINCREMENT creates is left out of the table list.
  EXPECT_EQ(dict->GetTables(""), (std::vector<std::string>{"keep", "t"}));  // no sqlite_sequence
  EXPECT_EQ(dict->GetViews(""), std::vector<std::string>{"v"});
  EXPECT_EQ(dict->GetDBFieldTypes("", "t").Value("price"), "numeric(10,2)");
  // The unique fields come from the primary key "id", not from the unique index ux_code.
  EXPECT_EQ(dict->GetUniqueIndexFields("", "t"), std::vector<std::string>{"id"});
  EXPECT_EQ(dict->GetSelectSql("", "t"), "select * from [t]");
  EXPECT_EQ(dict->GetCountSql("", "t"), "select count(1) from [t]");
  EXPECT_EQ(dict->GetDropTableSql("", "t"), "drop table [t]");
  EXPECT_FALSE(dict->SupportsSchema());
  EXPECT_TRUE(dict->GetSchemas().empty());
}

TEST_F(DictionaryTest, KeysWithoutAutoIncrement) {
  // The key order (a, b) differs from the column order, and one column is literally named
  // autoincrement.
  conn.ExecSQL("create table pair (b TEXT, [autoincrement] INTEGER, a TEXT, primary key (a, b))");
  auto info = dict->GetTableInfo("", "pair");
  // Keys are listed in column order with their key position as the value: b is second in the key,
  // a is first.
  EXPECT_EQ(info->PrimaryKeys.Join("|"), "b=2|a=1");
  EXPECT_TRUE(TTableInfo::IsTrue(info->PrimaryKeys, "b"));  // a key position reads as true
  EXPECT_EQ(info->AutoIncrements.Count(), 0u);  // a column named so is not the keyword
  EXPECT_EQ(info->Indexes.Count(), 0u);         // the key's own index is the key
  // Answered in column order (b, a), not in key order.
  EXPECT_EQ(dict->GetUniqueIndexFields("", "pair"), (std::vector<std::string>{"b", "a"}));

  // An INTEGER PRIMARY KEY without the keyword is not reported as auto-increment, even after a row
  // is written.
  conn.ExecSQL("create table plain (id INTEGER PRIMARY KEY, v)");
  conn.ExecSQL("insert into plain (v) values (1)");
  EXPECT_EQ(dict->GetTableInfo("", "plain")->AutoIncrements.Count(), 0u);
}

// A table that does not exist yields empty lists rather than an error.
TEST_F(DictionaryTest, MissingTablesGiveEmptyAnswers) {
  auto info = dict->GetTableInfo("", "nope");
  EXPECT_TRUE(info->FieldNames.empty());
  EXPECT_TRUE(dict->GetFieldNames("", "nope").empty());  // never raises
  EXPECT_TRUE(dict->GetUniqueIndexFields("", "nope").empty());
}

// The keyword counts only as a whole word outside bracketed or double-quoted names, string
// literals and line comments, and in any letter case.
TEST(SqliteDBDictionary, AutoIncrementKeywordOutsideNamesAndLiterals) {
  EXPECT_TRUE(DeclaresAutoIncrement("CREATE TABLE t (id INTEGER PRIMARY KEY autoincrement)"));
  EXPECT_FALSE(DeclaresAutoIncrement("CREATE TABLE t ([autoincrement] INTEGER PRIMARY KEY)"));
  EXPECT_FALSE(DeclaresAutoIncrement("CREATE TABLE t (\"AUTOINCREMENT\" INTEGER, x DEFAULT 'autoincrement')"));
  EXPECT_FALSE(DeclaresAutoIncrement("CREATE TABLE t (x) -- AUTOINCREMENT\n"));
  EXPECT_FALSE(DeclaresAutoIncrement("CREATE TABLE t (autoincrement_id INTEGER)"));
}

// Kind names match regardless of case ("Sqlite", "SQLite", "sqlite"). A descriptive name such as
// "SQLite3 file" still resolves to the SQLite provider.
TEST(DBObjectFactory, BuildsAndCreatesTheKindsRoles) {
  TDBObjectFactory factory("Sqlite");
  EXPECT_EQ(factory.GetDBType(), "Sqlite");
  EXPECT_FALSE(factory.Connection().Connected());
  // The logon and the dictionary share the factory's single connection, compared here by address.
  EXPECT_EQ(&factory.Logon().Connection(), &factory.Connection());
  EXPECT_EQ(factory.Dictionary().Connection(), &factory.Connection());
  EXPECT_EQ(factory.Dictionary().ClassName(), "TSqliteDBDictionary");
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("SQLite")->ClassName(), "TSqliteDBHelper");
  EXPECT_EQ(TDBObjectFactory::CreateLogonOption("sqlite")->ClassName(), "TSqliteDBLogonOption");
  EXPECT_EQ(TDBObjectFactory::CreateTableCreator("Sqlite")->ClassName(), "TSqliteTableCreator");
  EXPECT_EQ(TDBObjectFactory::CreateConnection("SQLite3 file")->ProviderName, "SQLite");
  try {
    // The helper class built from the kind and role name cannot be cast to a dictionary. The error
    // names both the target type and the real type.
    TRttiUtil::CastTo<TDBDictionary>(TRttiUtil::CreateByName(RoleClassName("Sqlite", "DBHelper")));
    ADD_FAILURE();
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TDBDictionary, Real type: TSqliteDBHelper");
  }
  // No table creator exists for this kind, so the factory throws instead of returning null.
  EXPECT_THROW(TDBObjectFactory::CreateTableCreator("Oracle"), EError);
}

}  // namespace
}  // namespace tabulon
