// The statement builder: parameter names from hostile headers, the statements of
// each write mode, and the literal form of values (which must never let a value
// become SQL).
#include "dbtarget/SqlCreator.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/Errors.h"
#include "values/ConvertError.h"
#include "values/TableStruct.h"

namespace tabulon {
namespace {

TEST(SqlCreatorParamNames, FollowTheNamingRules) {
  struct Case {
    std::vector<std::string> fields;
    std::vector<std::string> params;
  } cases[] = {
      {{"Order Date", "Order-Date"}, {"p_Order_Date_0", "p_Order_Date_0_001"}},
      {{"Sachverhalt L+L"}, {"p_Sachverhalt_L_L_0"}},
      {{"a,b;c=d{e}\tf"}, {"p_a_b_c_d_e__f_0"}},
      {{"x]; drop table t; --"}, {"p_x___drop_table_t_____0"}},
      {{"it's \"quoted\""}, {"p_it_s__quoted__0"}},
      {{"kg/m2 (net)"}, {"p_kg_0"}},
      {{"line\r\nbreak"}, {"p_linebreak_0"}},
      {{"caf\xC3\xA9 \xE5\x90\x8D"}, {"p_caf\xC3\xA9_\xE5\x90\x8D_0"}},
      {{"Name", "name", "NAME"}, {"p_Name_0", "p_name_0_001", "p_NAME_0_001_001"}},
      {{""}, {"p__0"}},
      // 26 characters kept before the counter; a counter already there goes up.
      {{std::string(40, 'a'), std::string(41, 'a'), std::string(42, 'a')},
       {"p_" + std::string(26, 'a') + "_0", "p_" + std::string(24, 'a') + "_001", "p_" + std::string(24, 'a') + "_002"}},
      // Characters, not bytes, are counted.
      {{std::string(30, 'x') + "\xC3\xA9"}, {"p_" + std::string(26, 'x') + "_0"}},
      {{std::string(25, 'x') + "\xC3\xA9\xC3\xA9"}, {"p_" + std::string(25, 'x') + "\xC3\xA9_0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TSqlCreator::MakeParamNames(c.fields), c.params) << c.fields[0];
}

class SqlCreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.SetDBType("Sqlite");
    table.TableName = "t";
    table.FieldNames = {"id", "name"};
    table.FieldTypes = {{"id", ftInteger}, {"name", ftString}};
    table.UpdateKey = "id";
    creator.SetTableStruct(&table);
  }
  TTableStruct table;
  TSqlCreator creator;
};

TEST_F(SqlCreatorTest, StatementsOfEachWriteMode) {
  struct Case {
    const char* mode;
    const char* sql;
  } cases[] = {
      {"Append", "insert into [t] ([id],[name]) \r\n  values (:p_id_0,:p_name_0) "},
      {"Replace", "insert into [t] ([id],[name]) \r\n  values (:p_id_0,:p_name_0) "},
      {"Update", "update [t] set [name]=:p_name_0\r\nwhere [id]=:p_id_0 "},
      {"update", "update [t] set [name]=:p_name_0\r\nwhere [id]=:p_id_0 "},
      {"Upsert", "INSERT OR REPLACE INTO [t] ([id],[name])\r\nVALUES (:p_id_0,:p_name_0)"},
      {"anything", "insert into [t] ([id],[name]) \r\n  values (:p_id_0,:p_name_0) "},
  };
  for (const auto& c : cases) {
    table.LoadType = c.mode;
    EXPECT_EQ(creator.BuildStatement(), c.sql) << c.mode;
  }
  EXPECT_EQ(creator.GetTruncateSql(), "truncate table [t]");
  EXPECT_EQ(creator.GetDeleteSql(), "delete from [t]");
  EXPECT_EQ(creator.GetInsertByFieldNameSql(), "insert into [t] ([id],[name]) \r\n  values (:id,:name) ");
  table.SchemaName = "main";
  EXPECT_EQ(creator.GetQualifiedTableName(), "[main].[t]");
}

TEST_F(SqlCreatorTest, UpdateWithoutItsKeyFieldIsRefused) {
  // Without a WHERE part every row of the table would be overwritten.
  table.LoadType = "Update";
  table.UpdateKey = "code";
  try {
    creator.BuildStatement();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "TSqlCreator.GetUpdateSql, UpdateKey: code is not one of the written fields.");
  }
  table.UpdateKey = "ID";  // case does not matter
  EXPECT_EQ(creator.BuildStatement(), "update [t] set [name]=:p_name_0\r\nwhere [id]=:p_id_0 ");
}

TEST_F(SqlCreatorTest, HostileNamesStayIdentifiers) {
  table.TableName = "x]; drop table t; --";
  table.FieldNames = {"a]b", "Sachverhalt L+L", "it's", "semi;colon"};
  table.FieldTypes.clear();
  table.LoadType = "Append";
  EXPECT_EQ(creator.BuildStatement(),
            "insert into \"x]; drop table t; --\" (\"a]b\",[Sachverhalt L+L],[it's],[semi;colon]) \r\n"
            "  values (:p_a_b_0,:p_Sachverhalt_L_L_0,:p_it_s_0,:p_semi_colon_0) ");
}

// The literal form over a table of every kind of field.
class ApplyValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.SetDBType("Sqlite");
    table.TableName = "t";
    table.FieldNames = {"n", "f", "d", "b", "s", "m"};
    table.FieldTypes = {{"n", ftInteger}, {"f", ftFloat}, {"d", ftDateTime},
                        {"b", ftBoolean}, {"s", ftString}, {"m", ftMemo}};
    table.DateFormats.Put("d", "mm/dd/yyyy");
    creator.SetTableStruct(&table);
    creator.Prepare();
  }
  // The literal that replaces field i's placeholder.
  std::string Literal(int i, const std::string& value) {
    return creator.ApplyValue(":" + creator.GetParamName(i), i, value);
  }
  TTableStruct table;
  TSqlCreator creator;
};

TEST_F(ApplyValueTest, LiteralsByFieldKind) {
  struct Case {
    int field;
    const char* value;
    const char* literal;
  } cases[] = {
      {0, "12", "12"},
      {0, "(1,234)", "-1234"},  // an accounting negative
      {0, "NumberInt(5)", "5"},
      {0, "9223372036854775807", "9223372036854775807"},
      {0, "n/a", "null"},
      {0, " NaN ", "null"},
      {0, "-", "null"},
      {0, "", "null"},
      {1, "2.5", "2.5"},
      {1, "1e3", "1e3"},
      {2, "1/2/2020", "'2020-01-02'"},
      {2, "1900-01-01", "null"},
      {2, "N/A", "null"},
      {2, "", "null"},
      {2, "not a date", "'not a date'"},  // stored as written, as the date parser leaves it
      {2, "it's", "'it''s'"},
      {3, "1", "1"},
      {3, "-1", "-1"},
      {3, "", "null"},
      {3, "Yes", "1"},
      {3, "false", "0"},
      {4, "O'Brien", "'O''Brien'"},
      {4, "Tom'&Jerry", "'Tom''&Jerry'"},  // kept: it must read back as written
      {4, "NULL", "'NULL'"},
      {4, "null", "null"},
      {4, "a\r\nb", "('a'||char(13)||'\nb')"},  // survives tools that read line by line
      {4, "a\nb", "'a\nb'"},
      {5, "memo ' text", "'memo '' text'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Literal(c.field, c.value), c.literal) << c.field << " [" << c.value << "]";
  // A NUL would end the statement text early: text and dates write it as char(0).
  EXPECT_EQ(Literal(4, std::string("a\0b", 3)), "('a'||char(0)||'b')");
  EXPECT_EQ(Literal(2, std::string("x\0y", 3)), "('x'||char(0)||'y')");
  // Many of them: one hexadecimal literal instead of a long chain.
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "a\r\n";
  std::string hex;
  for (int i = 0; i < 60; ++i) hex += "610D0A";
  EXPECT_EQ(Literal(4, lines), "CAST(X'" + hex + "' AS TEXT)");
}

// Each value is read in the notation it shows; only values that read either way
// ("1,234") take the column's, which its first value that shows one decides.
TEST_F(ApplyValueTest, NumbersAreReadInTheNotationTheyAreWrittenIn) {
  struct Case {
    std::vector<const char*> values;
    std::vector<const char*> literals;
  } cases[] = {
      {{"200", "-62,3", "-29,99", "1,234"}, {"200", "-62.3", "-29.99", "1.234"}},  // a bank export
      {{"1,5", "2.5", "1,234"}, {"1.5", "2.5", "1.234"}},
      {{"1E5", "10", "FF"}, {"1E5", "10", "255"}},
      {{"1,234", "1.5", "1,234"}, {"1234", "1.5", "1234"}},  // the machine's point until a value shows one
      {{"1.234,5", "1.234", "7.5"}, {"1234.5", "1234", "7.5"}},
      {{"(12)", "(1,234.50)", "12-", "2.5e-3"}, {"-12", "-1234.50", "-12", "2.5e-3"}},
  };
  for (const auto& c : cases) {
    creator.Prepare();  // a new run: the column has no notation yet
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(Literal(1, c.values[i]), c.literals[i]) << c.values[i];
  }
}

TEST_F(ApplyValueTest, NotationLoggedOnceAndOnceMoreForAnother) {
  TMemoryLogAppender log(0, llDebug);
  TLog::Global().AddAppender(&log);
  for (const char* v : {"200", "3", "-62,3", "-29,99", "1.5"}) Literal(1, v);
  TLog::Global().RemoveAppender(&log);
  std::string text = log.GetText();
  EXPECT_NE(text.find("In TSqlCreator.ParseNumber, f => nfNormal\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("In TSqlCreator.ParseNumber, f: '-62,3' is written in nfNethedland and read so\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(log.LineCount(), 2u) << text;
}

// The short way for plain numbers must give what ParseNumber gives, log what it
// logs and leave the column's notation as it leaves it, whatever came before.
TEST_F(ApplyValueTest, NumbersAsWrittenAgreeWithParseNumber) {
  struct Case {
    std::vector<const char*> values;
    int shortWays;  // values that take it
  } cases[] = {
      {{"200", "90264.82", "-3", "+7", "0.125", "12.5"}, 5},
      {{"1,5", "2.5", "12.345", "3"}, 1},          // a decimal comma shown first: "2.5" is logged, "12.345" groups
      {{"12.345", "1.5", "12.345", "1234.567"}, 3},  // "12.345" reads as the machine's until 1.5 shows the point
      {{"7", "1.234,5", "12.345", "2.5", "8"}, 2},  // the first value is logged; then grouping dots are shown
      {{"(12)", "1e5", "12-", " 4", "4 ", "-", "1.", ".5", "0.500", "0012.3"}, 2},
  };
  for (const auto& c : cases) {
    std::string texts[2];
    int shortWays = 0;
    for (int way = 0; way < 2; ++way) {
      TSqlCreator& cr = creator;
      cr.Prepare();  // each way a new run
      TMemoryLogAppender log(0, llDebug);
      TLog::Global().AddAppender(&log);
      for (const char* v : c.values) {
        std::string got;
        if (way == 1 && cr.NumberAsWritten(1, v)) {
          got = v;
          ++shortWays;
        } else {
          got = cr.ParseNumber(1, v, "DB");
        }
        texts[way] += got + "|";
      }
      TLog::Global().RemoveAppender(&log);
      // Each line without its time stamp: the two ways may log in different milliseconds.
      std::istringstream lines(log.GetText());
      for (std::string line; std::getline(lines, line);) texts[way] += line.substr(line.find('\t') + 1) + "\n";
    }
    EXPECT_EQ(texts[1], texts[0]) << c.values[0];
    EXPECT_EQ(shortWays, c.shortWays) << c.values[0];
  }
}

TEST_F(ApplyValueTest, NullTextsPerField) {
  table.NullTexts.Put("s", "NULL");
  table.NullTexts.Put("b", "NA");
  creator.Prepare();
  EXPECT_EQ(Literal(4, "null"), "null");
  EXPECT_EQ(Literal(4, "NULL"), "null");
  EXPECT_EQ(Literal(4, "Null "), "'Null '");
  EXPECT_EQ(Literal(3, "na"), "null");
  EXPECT_TRUE(creator.IsNullValue("s", "nUlL"));
  EXPECT_FALSE(creator.IsNullValue("n", "NULL"));
}

TEST_F(ApplyValueTest, ValuesThatAreNotNumbersNeverBecomeSql) {
  struct Case {
    int field;
    const char* value;
    const char* message;
  } cases[] = {
      {0, "1); drop table t; --", "'1); drop table t; --' is not a valid integer value"},
      {0, "abc", "'abc' is not a valid integer value"},
      {1, "1.2.3", "'1.2.3' is not a valid floating point value"},
      {1, "0x10", "'0x10' is not a valid floating point value"},
      {3, "maybe", "'maybe' is not a valid boolean value"},
      {0, "9223372036854775808", "'9223372036854775808' is out of range for an integer field"},
      {0, " -9223372036854775809", "'-9223372036854775809' is out of range for an integer field"},
      {0, "100000000000000000000000000", "'100000000000000000000000000' is out of range for an integer field"},
  };
  for (const auto& c : cases) {
    try {
      Literal(c.field, c.value);
      ADD_FAILURE() << "no error for " << c.value;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(ApplyValueTest, PlaceholdersAreReplacedOnlyAsWholeTokensOutsideQuotes) {
  // "a" twice: the second parameter name begins with the first.
  table.FieldNames = {"a", "a", "s"};
  table.FieldTypes = {{"a", ftString}, {"s", ftString}};
  creator.Prepare();
  ASSERT_EQ(creator.ParamNames, (std::vector<std::string>{"p_a_0", "p_a_0_001", "p_s_0"}));
  std::string sql = creator.GetInsertSql();
  // The value of the first field looks like the third field's placeholder.
  sql = creator.ApplyValue(sql, 0, ":p_s_0");
  sql = creator.ApplyValue(sql, 1, "second");
  sql = creator.ApplyValue(sql, 2, "x'), (1,2,3); --");
  EXPECT_EQ(sql, "insert into [t] ([a],[a],[s]) \r\n  values (':p_s_0','second','x''), (1,2,3); --') ");
}

TEST(SqlCreatorStatic, NullDates) {
  for (const char* v : {"", "-", "--", "null", "NULL", "n/a", "N/A", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
                        "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"})
    EXPECT_TRUE(TSqlCreator::IsNullDate(v)) << v;
  for (const char* v : {"1900-01-02", " -", "0000-00-00", "none"}) EXPECT_FALSE(TSqlCreator::IsNullDate(v)) << v;
}

TEST_F(ApplyValueTest, NumberFormatIsDetectedOncePerField) {
  table.FieldTypes["s"] = ftFloat;  // two number fields, detected separately
  creator.Prepare();
  EXPECT_EQ(creator.ParseNumber(1, "1,5", "SQL"), "1.5");     // decimal comma
  EXPECT_EQ(creator.ParseNumber(1, "2.000,25", "SQL"), "2000.25");
  EXPECT_EQ(creator.ParseNumber(4, "1,234", "SQL"), "1234");  // grouping
  EXPECT_EQ(creator.ParseNumber(4, "2,500.5", "SQL"), "2500.5");
  creator.Prepare();  // a new run detects again
  EXPECT_EQ(creator.ParseNumber(1, "1,234", "SQL"), "1234");
}

TEST_F(ApplyValueTest, IsoDatesTakeTheShortWayToTheSameText) {
  // Values of the ISO layouts pass without parsing; the result must be what the
  // date parser itself makes of every one of them.
  const char* formats[] = {"yyyy-mm-dd", "yyyy-mm-dd hh24:mi:ss", "yyyy-mm-dd hh24:mi", "yyyy-mm-dd hh24:mi:ss.fff",
                           "hh24:mi:ss", "dd.mm.yyyy"};
  const char* values[] = {"2020-01-02", "2020-1-2", "2020-01-02 03:04:05", "2020-01-02  03:04:05",
                          "2020-01-02\t03:04:05", " 2020-01-02", "2020-01-02 ", "2020-13-45", "abc", "10:11:12",
                          "2020-01-02 03:04:05.678", "2020-01-02 03:04", "02.01.2020", "2020-01-02\xC2\xA0" "03:04:05"};
  for (const char* format : formats) {
    table.DateFormats.Put("d", format);
    creator.Prepare();
    for (const char* v : values)
      EXPECT_EQ(creator.FormatDateAt(2, v), table.DateParser().ParseValue(v, format)) << format << " [" << v << "]";
  }
}

TEST_F(ApplyValueTest, DatesWithoutFormatAreDetectedForParseDate) {
  TDateTime a = creator.ParseDate(2, "12/31/2020");
  EXPECT_EQ(DecodeDateTime(a).Year, 2020);
  table.DateFormats.Clear();
  creator.Prepare();
  TDateTime b = creator.ParseDate(2, "2020-02-03 04:05:06");
  TDateTimeParts p = DecodeDateTime(b);
  EXPECT_EQ(p.Month, 2);
  EXPECT_EQ(p.Second, 6);
}

}  // namespace
}  // namespace tabulon
