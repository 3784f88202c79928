// The SQLite table creator: proposed names, name checks, unique names, the
// CREATE TABLE / CREATE INDEX texts, execution and reading the table back — with
// names and types that try to add SQL of their own.
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBDictionary.h"
#include "dbtarget/sqlite/SqliteTableCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "dbtarget/UniSqlExecutor.h"
#include "settings/DBImportSettings.h"

namespace tabulon {
namespace {

TEST(TableCreator, NormalisesProposedNames) {
  TSqliteTableCreator c;
  struct Case {
    std::string in, table, field;
  } cases[] = {
      {"Order Date (UTC)", "Order_Date_UTC", "Order_Date_UTC"},
      {"a|b", "a_b", "a_b"},
      {"x\xEF\xBC\x88y\xEF\xBC\x89", "x_y_", "x_y_"},  // full-width parentheses
      {"  [\"q\"] ", "q", "q"},
      {"items.item.price", "items_item_price", "item_price"},
      {"a-b.b.c", "a_b_b_c", "a_b_c"},
      {"cost$#'", "cost", "cost"},
      {"a;b:c,d+e", "a_b_c_d_e", "a_b_c_d_e"},
      {std::string(300, 'x'), std::string(255, 'x'), std::string(255, 'x')},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(c.NormalizeTableName(cs.in), cs.table) << cs.in;
    EXPECT_EQ(c.NormalizeFieldName(cs.in), cs.field) << cs.in;
  }
}

// Each check answers a message instead of throwing, and the message is empty for a valid name. A
// name of 255 characters still passes and one of 256 fails.
TEST(TableCreator, ChecksNamesWithoutRaising) {
  TSqliteTableCreator c;
  EXPECT_EQ(c.CheckTableName("orders"), "");
  EXPECT_EQ(c.CheckTableName(std::string(255, 't')), "");
  EXPECT_EQ(c.CheckTableName(std::string(256, 't')), "Table Name length can not > 255.");
  EXPECT_EQ(c.CheckTableName("a b;c"), "Table Name can not contain char \"   ;  \".");
  EXPECT_EQ(c.CheckFieldName("x(1)-y"), "Field Name can not contain char \" ( ) -  \".");
  EXPECT_EQ(c.CheckIndexName("ix.1"), "Index Name can not contain char \" .  \".");
  EXPECT_EQ(c.CheckFieldName(std::string(256, 'f')), "Field Name length can not > 255.");
}

// Names are compared without case. A clash appends _001, and a further clash appends another _001
// rather than counting up. Only a name that already ends in a counter has it raised, here from
// _007 to _008, keeping 255 characters.
TEST(TableCreator, UniqueNamesForTheDialog) {
  TSqliteTableCreator c;
  EXPECT_EQ(c.MakeUniqueName("Name", {"other"}), "Name");
  EXPECT_EQ(c.MakeUniqueName("Name", {"name"}), "Name_001");
  EXPECT_EQ(c.MakeUniqueName("Name", {"Name", "Name_001"}), "Name_001_001");
  std::string stem(251, 's');
  EXPECT_EQ(c.MakeUniqueName(stem + "_007", {stem + "_007"}), stem + "_008");
  // Blank names become Field_ plus their position. Repeats of a take their occurrence count (a_2,
  // a_3), so the original a_2 then clashes and becomes a_2_2.
  EXPECT_EQ(TTableCreator::ProposeFieldNames({"", "a", "a", " ", "a", "a_2"}),
            (std::vector<std::string>{"Field_0", "a", "a_2", "Field_3", "a_3", "a_2_2"}));
}

TEST(TableCreator, OffersTheSqliteTypes) {
  TSqliteTableCreator c;
  EXPECT_EQ(c.DataTypeNames.size(), 14u);
  EXPECT_EQ(c.DataTypeNames.front(), "NVARCHAR(255)");
  EXPECT_EQ(c.DefaultDataType, "NVARCHAR(255)");
  EXPECT_EQ(c.FieldTypeModes, (std::vector<std::string>{"nvarchar(255)", "clob"}));
  EXPECT_EQ(c.NoKeyDataTypes, (std::vector<std::string>{"BLOB", "CLOB", "TEXT", "NTEXT"}));
  EXPECT_TRUE(c.SupportsAutoIncrement() && c.SupportsIndexes() && c.SupportsNotNull() && c.SupportsDefaultValue());

  // DefaultFieldType is static and read when a creator is built, so it is set just before the
  // constructor and cleared right after; this keeps other tests on the built-in default. It
  // changes DefaultDataType but not the first FieldTypeModes entry.
  TDBImportSettings::DefaultFieldType = "TEXT";
  TSqliteTableCreator withSetting;
  TDBImportSettings::DefaultFieldType.clear();
  EXPECT_EQ(withSetting.DefaultDataType, "TEXT");
  EXPECT_EQ(withSetting.FieldTypeModes.front(), "nvarchar(255)");
}

TEST(TableCreator, BuildsTheDocumentedStatements) {
  TSqliteTableCreator c;
  TTableInfo auto_("", "t");
  // With the fifth argument true, the key is written inline as PRIMARY KEY AUTOINCREMENT. Without
  // it the key becomes a named table constraint, as the second table shows.
  auto_.AddField("id", "INTEGER", false, true, true);
  auto_.AddField("name", "NVARCHAR(255)", false, false, false, "x");
  auto_.AddField("price", "REAL");
  c.SetTableInfo(&auto_);
  c.Build();
  EXPECT_EQ(c.CreateSql,
            "create table [t] (\r\n[id] INTEGER not null  PRIMARY KEY AUTOINCREMENT,\r\n"
            "[name] NVARCHAR(255) DEFAULT 'x' ,\r\n[price] REAL\r\n)");

  TTableInfo plain("", "t");
  plain.AddField("id", "INTEGER", false, true);
  plain.AddField("name", "NVARCHAR(255)", false, false, false, "x");
  plain.AddField("price", "REAL");
  c.SetTableInfo(&plain);
  c.Build();
  EXPECT_EQ(c.CreateSql,
            "create table [t] (\r\n[id] INTEGER not null ,\r\n[name] NVARCHAR(255) DEFAULT 'x' ,\r\n"
            "[price] REAL,\r\nCONSTRAINT [pk_t] PRIMARY KEY([id])\r\n)");
  // With no indexes, GetSql is just the create statement followed by a line break.
  EXPECT_EQ(c.GetSql(), c.CreateSql + "\r\n");
}

TEST(TableCreator, FieldNamesTypesAndIndexes) {
  TSqliteTableCreator c;
  TTableInfo info("", "T");
  info.AddField("a", "INTEGER", false, true);
  // The repeat is renamed a_2, and the empty type falls back to NVARCHAR(255), the default type.
  info.AddField("a", "");              // a repeated name; no type: the default type
  info.AddField("u", "TEXT", true);    // the designer's NOT NULL stays
  info.AddField("primary key", "TEXT", false, true);
  info.AddIndex("pk_idx", "a", true);  // on a key column: no statement
  info.AddIndex("idx", "u", false);
  info.AddIndex("by_t", "u, primary key", false);
  info.AddIndex("i d x", "u", true);
  c.SetTableInfo(&info);
  c.Build();
  // UniqueFieldNames lists the names the statements use, in field order, after the repeated a was
  // renamed.
  EXPECT_EQ(c.UniqueFieldNames, (std::vector<std::string>{"a", "a_2", "u", "primary key"}));
  EXPECT_NE(c.CreateSql.find("[a_2] NVARCHAR(255),"), std::string::npos) << c.CreateSql;
  EXPECT_NE(c.CreateSql.find("[u] TEXT not null ,"), std::string::npos) << c.CreateSql;
  // A field named "primary key" does not stand for a key clause.
  EXPECT_NE(c.CreateSql.find("CONSTRAINT [pk_T] PRIMARY KEY([a],[primary key])"), std::string::npos)
      << c.CreateSql;
  // Index names take the table name as a suffix, so idx gives idx_T. A result that is already
  // taken is replaced by a short numbered name, id_0 here.
  EXPECT_EQ(c.IndexSqls, (std::vector<std::string>{"create index [idx_T] on [T] ([u])",
                                                   "create unique index [id_0] on [T] ([u])"}))
      << "\"by_t\" holds a key column; \"i d x\" becomes idx_T, which is taken";
}

TEST(TableCreator, IndexNamesStayUnique) {
  TSqliteTableCreator c;
  TTableInfo info("", "t");
  info.AddField("x", "TEXT");
  info.AddIndex("ix_t", "x", false);
  info.AddIndex("ix", "x", true);  // becomes ix_t as well
  c.SetTableInfo(&info);
  c.Build();
  ASSERT_EQ(c.IndexSqls.size(), 2u);
  EXPECT_EQ(c.IndexSqls[0], "create index [ix_t] on [t] ([x])");
  // The clash is settled with a numbered short name, and the unique flag survives the rename.
  EXPECT_EQ(c.IndexSqls[1], "create unique index [i_0] on [t] ([x])");
}

TEST(TableCreator, RefusesWhatCannotBeWrittenSafely) {
  TSqliteTableCreator c;
  EXPECT_THROW(c.Build(), EError);  // no description
  struct Case {
    std::string field, type;
  } cases[] = {
      {"a=b", "TEXT"},
      {"x", "INTEGER); DROP TABLE keep; --"},
      {"x", "TEXT DEFAULT 'y'"},
      {"x", "INT,y INT"},
      {"x", "VARCHAR(1) /*"},
      {"x", "(1)"},
  };
  // Each case alone must fail Build. The cases are an equals sign in a field name, or a type that
  // closes a parenthesis, adds a clause, quotes, separates columns with a comma, opens a comment
  // or starts with a parenthesis.
  for (const auto& cs : cases) {
    TTableInfo info("", "t");
    info.AddField(cs.field, cs.type);
    c.SetTableInfo(&info);
    EXPECT_THROW(c.Build(), EError) << cs.field << " " << cs.type;
  }
  // Accepted forms include several words, a comma and space inside parentheses, MAX and signed
  // sizes.
  for (const char* ok : {"DOUBLE PRECISION", "NUMERIC(10, 2)", "VARCHAR(MAX)", "decimal(+5,-1)", "INTEGER"})
    EXPECT_TRUE(TTableCreator::IsValidTypeText(ok)) << ok;
}

// Each test gets a fresh in-memory database holding one table, keep, which the hostile names try
// to drop. Counting sqlite_master afterwards shows whether anything else ran or remained.
class TableCreatorDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn.ProviderName = "SQLite";
    conn.Database = ":memory:";
    conn.Connect();
    conn.ExecSQL("create table keep (v)");
    dict = TDBObjectFactory::CreateDictionary(&conn);
    creator.SetExecutor(&executor);
  }
  int64_t Count(const std::string& sql) {
    TUniQuery q(&conn);
    q.SetSQL(sql);
    q.Open();
    // Answers the first column of the query's first row, which is the one value a count(*) gives.
    return q.AsInteger(0);
  }

  TUniConnection conn;
  // Declared after conn, so the connection it wraps is built first. The creator runs its
  // statements through this executor.
  TUniSqlExecutor executor{&conn};
  std::unique_ptr<TDBDictionary> dict;
  TSqliteTableCreator creator;
};

TEST_F(TableCreatorDbTest, CreatesATableTheDictionaryReadsBack) {
  TTableInfo info("", "orders");
  info.AddField("id", "INTEGER", false, true, true);
  info.AddField("customer", "NVARCHAR(255)", true, false, false, "it's");
  info.AddField("amount", "NUMERIC");
  info.AddField("placed", "DATETIME");
  info.AddField("code", "VARCHAR(20)");
  info.AddIndex("ux_code", "code", true);
  info.AddIndex("ix_placed", "placed,amount", false);
  creator.SetTableInfo(&info);
  ASSERT_TRUE(creator.Execute());

  auto back = dict->GetTableInfo("", "orders");
  EXPECT_EQ(back->FieldNames, (std::vector<std::string>{"id", "customer", "amount", "placed", "code"}));
  // The dictionary reads types back in lower case and index names with _orders appended.
  // AutoIncrements marks id with -1.
  EXPECT_EQ(back->FieldTypes.Join("|"),
            "id=integer|customer=nvarchar(255)|amount=numeric|placed=datetime|code=varchar(20)");
  EXPECT_EQ(back->PrimaryKeys.Join("|"), "id=1");
  EXPECT_EQ(back->AutoIncrements.Join("|"), "id=-1");
  EXPECT_TRUE(TTableInfo::IsTrue(back->NotNulls, "customer"));
  EXPECT_TRUE(TTableInfo::IsTrue(back->NotNulls, "code"));  // single-column unique index
  // The default comes back as an SQL literal with its quote doubled.
  EXPECT_EQ(back->DefaultValues.Value("customer"), "'it''s'");
  EXPECT_EQ(back->Indexes.Join("|"), "ux_code_orders=code|ix_placed_orders=placed,amount");
  EXPECT_EQ(back->IndexKinds.Value("ux_code_orders"), "UNIQUE");

  // The default applies, with its quote intact.
  conn.ExecSQL("insert into orders (code) values ('c1')");
  TUniQuery q(&conn);
  q.SetSQL("select customer from orders");
  q.Open();
  EXPECT_EQ(q.AsString(0), "it's");

  // Creating it again fails with the database's message.
  try {
    // A second Execute reaches the database, which refuses the existing table with an
    // EDatabaseError.
    creator.Execute();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
  }
}

TEST_F(TableCreatorDbTest, HostileNamesCreateExactlyWhatWasDesigned) {
  const std::vector<std::string> names = {
      "]", "a]b", "x]; drop table keep; --", "'", "x'); drop table keep; --", ";", "\"", "a\"b]c",
      "line\nbreak", "[x", std::string(300, 'n'),
  };
  for (const auto& name : names) {
    TTableInfo info("", name);
    info.AddField(name, "INTEGER", false, true);
    // The default holds SQL of its own; it must arrive as a plain literal, as the read-back below
    // expects.
    info.AddField(name + "2", "TEXT", false, false, false, "'); drop table keep; --");
    info.AddIndex(name + "ix", name + "2", true);
    creator.SetTableInfo(&info);
    ASSERT_NO_THROW(creator.Execute()) << name << "\n" << creator.GetSql();

    std::string table = name;
    // Field names are cut to 255 characters while the table name is looked up in full, so the
    // 300-character name keeps its whole length as a table.
    std::string field = name.size() > 255 ? name.substr(0, 255) : name;
    auto back = dict->GetTableInfo("", table);
    ASSERT_EQ(back->FieldNames.size(), 2u) << name;
    EXPECT_EQ(back->FieldNames[0], field);
    EXPECT_EQ(back->PrimaryKeys.Value(field), "1") << name;
    EXPECT_EQ(back->Indexes.Count(), 1u) << name;
    EXPECT_EQ(back->DefaultValues.Value(back->FieldNames[1]), "'''); drop table keep; --'");
    // Each table is dropped before the next name, so the final count can check that only keep
    // remains.
    conn.ExecSQL(dict->GetDropTableSql("", table));
  }
  EXPECT_EQ(Count("select count(*) from sqlite_master"), 1);  // only "keep" is left
}

TEST_F(TableCreatorDbTest, ABadTypeRunsNothing) {
  TTableInfo info("", "t");
  info.AddField("a", "INTEGER");
  info.AddField("b", "INTEGER); drop table keep; --");
  creator.SetTableInfo(&info);
  // The bad type is refused before any statement runs, so not even a table with field a is
  // created.
  EXPECT_THROW(creator.Execute(), EError);
  EXPECT_EQ(Count("select count(*) from sqlite_master"), 1);
}

}  // namespace
}  // namespace tabulon
