// The SQL-file writer: its exact output, its encodings, and files that the
// sqlite3 shell runs back into the same values.
#include "dbtarget/SqlWriter.h"

#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "platform/FileUtil.h"
#include "values/ConvertError.h"
#include "values/TableStruct.h"

namespace tabulon {
namespace {

using test::TTempDir;
using TRows = std::vector<std::vector<std::string>>;

// Every test shares one writer and one output file. Write sets the file, encoding and table again
// on each call, so changes made to table between calls (LoadType, UpdateKey) show up in the next
// output.
class SqlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.SetDBType("Sqlite");
    table.TableName = "t";
    table.LoadType = "Append";
    table.FieldNames = {"id", "name"};
    table.FieldTypes = {{"id", ftInteger}, {"name", ftString}};
  }
  // Writes the rows and answers the file's bytes.
  std::string Write(const TRows& rows, const std::string& encoding = "UTF-8") {
    writer.SetFileName(file);
    writer.SetEncodingName(encoding);
    writer.SetTableStruct(&table);
    // BeforeWork comes before the first row and AfterWork after the last. The file's bytes are
    // read only after AfterWork, so every statement must be in the file by then.
    writer.BeforeWork();
    for (const auto& row : rows) {
      writer.BeginRecord();
      for (size_t i = 0; i < row.size(); ++i) writer.SetValue(static_cast<int>(i), row[i]);
      writer.Write();
    }
    writer.AfterWork();
    return test::ReadAll(file);
  }
  TTempDir dir;
  // Initialised from dir, which is declared above it and so already exists. Swapping the two
  // members would call File on a directory not yet built.
  std::string file = dir.File("out.sql");
  TTableStruct table;
  TSqlWriter writer;
};

TEST_F(SqlWriterTest, OneStatementPerRow) {
  EXPECT_EQ(Write({{"1", "Ann"}}), "insert into [t] ([id],[name]) \r\n  values (1,'Ann') ;\r\n");
  EXPECT_EQ(writer.DestDesc(), "To File: " + file);
  EXPECT_TRUE(writer.WantsSourceSample());

  // Lower case still selects replace mode, which puts one delete ahead of the inserts. The empty
  // id and the text null both become SQL null.
  table.LoadType = "replace";
  EXPECT_EQ(Write({{"1", "Ann"}, {"", "null"}}),
            "delete from [t];\r\n"
            "insert into [t] ([id],[name]) \r\n  values (1,'Ann') ;\r\n"
            "insert into [t] ([id],[name]) \r\n  values (null,null) ;\r\n");
  // The earlier file was moved aside.
  EXPECT_EQ(test::ReadAll(file + ".bak"), "insert into [t] ([id],[name]) \r\n  values (1,'Ann') ;\r\n");

  // The key goes into the WHERE part and the other field into SET, so Update needs UpdateKey among
  // the written fields.
  table.LoadType = "Update";
  table.UpdateKey = "id";
  EXPECT_EQ(Write({{"2", "Bo"}}), "update [t] set [name]='Bo'\r\nwhere [id]=2 ;\r\n");
}

TEST_F(SqlWriterTest, Encodings) {
  struct Case {
    const char* encoding;
    std::string bytes;
  } cases[] = {
      {"", "insert into [t] ([id],[name]) \r\n  values (1,'\xC3\xA9') ;\r\n"},
      {"Auto Detect", "insert into [t] ([id],[name]) \r\n  values (1,'\xC3\xA9') ;\r\n"},
      {"UTF-8 + BOM", "\xEF\xBB\xBFinsert into [t] ([id],[name]) \r\n  values (1,'\xC3\xA9') ;\r\n"},
      {"Ansi", "insert into [t] ([id],[name]) \r\n  values (1,'\xE9') ;\r\n"},
  };
  // An empty name and Auto Detect give the same bytes as the UTF-8 default. The BOM variant only
  // adds leading bytes, and Ansi changes the value's bytes while the statement text stays the
  // same.
  for (const auto& c : cases) EXPECT_EQ(Write({{"1", "\xC3\xA9"}}, c.encoding), c.bytes) << c.encoding;
  std::string utf16 = Write({{"1", "\xC3\xA9"}}, "Unicode");
  ASSERT_GE(utf16.size(), 4u);
  EXPECT_EQ(utf16.substr(0, 4), std::string("\xFF\xFEi\0", 4));
}

TEST_F(SqlWriterTest, ABadValueFailsItsRowAndTheNextRowStartsClean) {
  writer.SetFileName(file);
  writer.SetTableStruct(&table);
  writer.BeforeWork();
  writer.BeginRecord();
  writer.SetValue(1, "first");
  // The bad value throws inside SetValue, so no statement for this row reaches the file.
  // BeginRecord then starts the next row over.
  EXPECT_THROW(writer.SetValue(0, "1); drop table t; --"), EConvertError);
  writer.BeginRecord();
  writer.SetValue(0, "2");
  writer.SetValue(1, "second");
  writer.Write();
  writer.AfterWork();
  EXPECT_EQ(test::ReadAll(file), "insert into [t] ([id],[name]) \r\n  values (2,'second') ;\r\n");
}

TEST_F(SqlWriterTest, ASampleDoesNotOverrideAChosenDateFormat) {
  table.FieldNames = {"d", "e"};
  table.FieldTypes.clear();  // a structure without types: the sample decides
  table.DateFormats.Put("d", "dd/mm/yyyy");
  // ReadSourceSample writes detected formats into this table's DateFormats. From the sample, e
  // gets mm/dd/yyyy while d keeps the format set for it, so the same text is written as 2020-02-01
  // for d and 2020-01-02 for e.
  writer.SetTableStruct(&table);
  writer.ReadSourceSample({{"01/02/2020", "01/02/2020"}});
  EXPECT_EQ(table.DateFormats.Value("d"), "dd/mm/yyyy");
  EXPECT_EQ(table.DateFormats.Value("e"), "mm/dd/yyyy");
  EXPECT_EQ(Write({{"01/02/2020", "01/02/2020"}}),
            "insert into [t] ([d],[e]) \r\n  values ('2020-02-01','2020-01-02') ;\r\n");
}

TEST_F(SqlWriterTest, TheSqliteShellReadsTheValuesBack) {
  if (!FileExists("/usr/bin/sqlite3")) GTEST_SKIP() << "no sqlite3 shell";
  std::string db = dir.File("rt.db");
  {
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = db;
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    c.ExecSQL("create table t (id integer, name text, \"Sachverhalt L+L\" text, f double, d datetime)");
  }
  table.FieldNames = {"id", "name", "Sachverhalt L+L", "f", "d"};
  table.FieldTypes = {{"id", ftInteger}, {"name", ftString}, {"Sachverhalt L+L", ftMemo}, {"f", ftFloat},
                      {"d", ftDateTime}};
  table.DateFormats.Put("d", "dd.mm.yyyy");
  const TRows rows = {
      {"1", "O'Brien", "Tom'&Jerry", "1.5", "31.12.2020"},
      {"2", "a\r\nb", "line\nfeed", "-2", "01.02.2021"},
      {"3", "x'); drop table t; --", "\r", "(3)", ""},
      {"4", ":p_name_0 '' \"q\" ;", "\xE4\xB8\xAD\xE6\x96\x87 \xD0\x96 caf\xC3\xA9", "1e3", "-"},
      {"5", "\r\r\n\n", "'", "0", "N/A"},
      {"6", std::string(200, '\r') + "x'\n", "", "", ""},
  };
  Write(rows);
  // Exit code zero and an empty error stream mean the shell ran every written statement.
  test::TRunResult r = test::RunProgram("/usr/bin/sqlite3", {db, ".read " + file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  TUniConnection c;
  c.ProviderName = "SQLite";
  c.Database = db;
  c.Connect();
  TUniQuery q(&c);
  q.SetSQL("select id, name, \"Sachverhalt L+L\", f, d from t order by id");
  q.Open();
  TRows back;
  for (; !q.Eof(); q.Next()) {
    std::vector<std::string> row;
    // Nulls are marked apart from empty text. Row 6 reads back empty text for its memo field but
    // null for its empty number and date.
    for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.IsNull(i) ? "<null>" : q.AsString(i));
    back.push_back(row);
  }
  // Floats come back in the double column's form ("(3)" as -3.0, "1e3" as 1000.0) and dotted dates
  // as ISO dates. Every text byte, line ending and quote reads back as written.
  EXPECT_EQ(back, (TRows{{"1", "O'Brien", "Tom'&Jerry", "1.5", "2020-12-31"},
                         {"2", "a\r\nb", "line\nfeed", "-2.0", "2021-02-01"},
                         {"3", "x'); drop table t; --", "\r", "-3.0", "<null>"},
                         {"4", ":p_name_0 '' \"q\" ;", "\xE4\xB8\xAD\xE6\x96\x87 \xD0\x96 caf\xC3\xA9", "1000.0", "<null>"},
                         {"5", "\r\r\n\n", "'", "0.0", "<null>"},
                         {"6", std::string(200, '\r') + "x'\n", "", "<null>", "<null>"}}));
}

}  // namespace
}  // namespace tabulon
