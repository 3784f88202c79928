// The table target options: session keys with their fall-backs, the "DestFields"
// mapping in both directions, the structure read from the database, the writer
// chosen for a run, and whole sessions run into SQLite files.
#include "dbtarget/TableDestOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/GranarySessionObjectFactory.h"
#include "common/TestUtil.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBConvertObjectFactory.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteWriter.h"
#include "dbtarget/SqlWriter.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "engine/ConvertSessionExecutor.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "session/ConvertSession.h"
#include "values/SqliteDateFormatParser.h"

namespace tabulon {

// Tests for the table target options, from session keys to whole runs into SQLite. Each test in
// the fixture opens a SQLite file in its own temporary folder and registers the database and
// convert factories globally before the test runs, then unregisters them afterwards; the options,
// writers and session engine reach that database only through those registrations. The tests cover
// several paths: sessions loaded from written `.ldr` files, mapping texts parsed directly, tables
// created with `Exec` and read back by `Refresh`, and full sessions run through
// `TConvertSessionExecutor` with the rows checked by `Select`. `TMysqlWriter` is an empty
// `TObject` subclass, registered under a writer name so the convert factory can be shown to refuse
// a class that is not a `TDBWriter`.
class TMysqlWriter : public TObject {};

namespace {

using test::TTempDir;
using TRows = std::vector<std::vector<std::string>>;

// Each test gets a fresh `target.db`, so tables created by one test are never seen by another.
class TableDestOptionsTest : public ::testing::Test {
 protected:
  // `ForceCreateDatabase` lets `Connect` create the missing file. The connection is opened before
  // either factory is registered, so any code that asks the globals for a connection finds it
  // already open.
  void SetUp() override {
    TUniConnection& c = factory.Connection();
    c.Database = dir.File("target.db");
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    convert.SetConnection(&c);
    SetDestDBObjectFactory(&factory);
    SetDestConvertObjectFactory(&convert);
  }
  // Unregisters both factories, which die with the fixture; a later test reaching them through the
  // globals would otherwise touch destroyed objects.
  void TearDown() override {
    SetDestDBObjectFactory(nullptr);
    SetDestConvertObjectFactory(nullptr);
  }
  void Exec(const std::string& sql) { factory.Connection().ExecSQL(sql); }
  // Returns every column as text, with SQL NULL as the marker "<null>" so it cannot be confused
  // with an empty string.
  TRows Select(const std::string& sql) {
    TUniQuery q(&factory.Connection());
    q.SetSQL(sql);
    q.Open();
    TRows rows;
    for (; !q.Eof(); q.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.IsNull(i) ? "<null>" : q.AsString(i));
      rows.push_back(row);
    }
    return rows;
  }
  // A session file with a [Load] section of these lines.
  std::string Session(const std::string& lines, const std::string& name = "s.ldr") {
    // The section header ends in "\r\n", so callers must end every line they pass with "\r\n" as
    // well.
    return dir.Write(name, "[Load]\r\n" + lines);
  }

  // Declared before `factory`, so it is destroyed after the connection that uses `target.db`
  // inside it.
  TTempDir dir;
  TDBObjectFactory factory{"Sqlite"};
  TDBConvertObjectFactory convert;
};

// `Schema` and `Table` are older key names that are still read. `LoadType` is saved as an index,
// and 2 reads back as "Update". In "id#integer##", the empty third and fourth parts give an empty
// date format and an empty NULL text.
TEST_F(TableDestOptionsTest, LoadsKeysWithTheirFallBacks) {
  TTableDestOptions o;
  o.LoadFromFile(Session("Schema=main\r\nTable=people\r\nLoadType=2\r\nUpdateKey=id\r\n"
                         "DestFields=id#integer##|name#nvarchar(255)##NA\r\n"),
                 "Load");
  EXPECT_EQ(o.SchemaOptions.DestSchema, "main");
  EXPECT_EQ(o.TableOptions.DestTable, "people");
  EXPECT_EQ(o.TableOptions.LoadType, "Update");
  EXPECT_EQ(o.TableOptions.UpdateKey, "id");
  EXPECT_EQ(o.DestFieldNames, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(o.GetNullIf(0), "");
  EXPECT_EQ(o.GetNullIf(1), "NA");
  EXPECT_EQ(o.GetDateFormat(1), "");

  // Newer keys win; a missing or unknown load type is Append (never a mode that
  // deletes or overwrites).
  o.LoadFromFile(Session("DestTable=t2\r\nTable=old\r\nLoadType=7\r\n"), "Load");
  // A second load replaces everything: `DestTable` wins over `Table`, 7 is no known index so the
  // load type falls back to "Append", and the missing `DestFields` clears the earlier mapping.
  EXPECT_EQ(o.TableOptions.DestTable, "t2");
  EXPECT_EQ(o.TableOptions.LoadType, "Append");
  EXPECT_TRUE(o.DestFieldNames.empty());
  // A `LoadType` key that is absent altogether also gives "Append".
  o.LoadFromFile(Session("DestTable=t3\r\n"), "Load");
  EXPECT_EQ(o.TableOptions.LoadType, "Append");
}

// The cases cover several forms of the mapping text. Parts may be split by '#', ',' or '*', and
// surrounding spaces are trimmed. The escapes %23, %7C and %25 decode to '#', '|' and '%', so
// "b%7Cc" is the single name "b|c". An empty text gives no fields.
TEST_F(TableDestOptionsTest, MappingTextsOfEveryAge) {
  struct Case {
    const char* text;
    std::vector<std::string> names, dates, nulls;
  } cases[] = {
      {"id#integer##|name#nvarchar(255)##NA", {"id", "name"}, {"", ""}, {"", "NA"}},
      {"id,x,NULL", {"id"}, {""}, {"NULL"}},
      {"id*x*N|d*x*yyyy-mm-dd*", {"id", "d"}, {"", "yyyy-mm-dd"}, {"N", ""}},
      {"  d#datetime#dd/mm/yyyy#-  ", {"d"}, {"dd/mm/yyyy"}, {"-"}},
      {"a#x##%23N/A|b%7Cc#x#%25#", {"a", "b|c"}, {"", "%"}, {"#N/A", ""}},
      {"", {}, {}, {}},
  };
  for (const auto& c : cases) {
    TTableDestOptions o;
    o.SetFieldsText(c.text);
    EXPECT_EQ(o.DestFieldNames, c.names) << c.text;
    // Bounded by both counts, so a parse that yields too few fields is caught by the names check
    // above instead of reading past the end.
    for (size_t i = 0; i < c.names.size() && i < o.GetFieldCount(); ++i) {
      EXPECT_EQ(o.GetDateFormat(i), c.dates[i]) << c.text;
      EXPECT_EQ(o.GetNullIf(i), c.nulls[i]) << c.text;
    }
  }
  // Each refusal names the item and what is wrong with it.
  struct Bad {
    const char* text;
    std::string detail;
  } bads[] = {
      {"id", "\"DestFields\" item 1 of 1, \"id\", has 1 part; a field needs name#type#date format#null text "
             "(three parts at least)."},
      {"id#integer", "\"DestFields\" item 1 of 1, \"id#integer\", has 2 parts; a field needs "
                     "name#type#date format#null text (three parts at least)."},
      {"a#b#c|", "\"DestFields\" item 2 of 2 is empty (\"|\" twice in a row, or at an end)."},
      {"a#b#c||d#e#f", "\"DestFields\" item 2 of 3 is empty (\"|\" twice in a row, or at an end)."},
      {"id#integer##|na|me#text##", "\"DestFields\" item 2 of 3, \"na\", has 1 part; a field needs "
                                    "name#type#date format#null text (three parts at least). A \"|\" inside a "
                                    "field name is written %7C."},
      {"id,x", "\"DestFields\" item 1 of 1, \"id,x\", has 2 parts; a field needs name,type,date format,null text "
               "(three parts at least)."},
  };
  for (const auto& b : bads) {
    TTableDestOptions o;
    try {
      o.SetFieldsText(b.text);
      ADD_FAILURE() << "no error for " << b.text;
    } catch (const EError& e) {
      EXPECT_EQ(std::string(e.what()), "TTableDestOptions.LoadFromFile, Parse Fields Error. " + b.detail);
    }
    // A refused text leaves the mapping empty rather than holding the fields read before the bad
    // item.
    EXPECT_TRUE(o.DestFieldNames.empty());
  }
}

// A mapping longer than a session value may be is refused rather than read cut,
// which would drop its last fields (or cut one in the middle) without a word.
TEST_F(TableDestOptionsTest, AMappingCutAtTheReadLimitIsRefused) {
  // Repeats items such as "field0#text##|" until the text is longer than `kMaxValueLength`, then
  // drops the trailing '|'; the result is one valid mapping that is just too long.
  std::string fields;
  for (int i = 0; fields.size() <= TMyIniFile::kMaxValueLength; ++i) fields += "field" + std::to_string(i) + "#text##|";
  fields.pop_back();
  TTableDestOptions o;
  try {
    o.LoadFromFile(Session("DestTable=t\r\nDestFields=" + fields + "\r\n"), "Load");
    ADD_FAILURE() << "no error";
  } catch (const EError& e) {
    EXPECT_EQ(std::string(e.what()), "TTableDestOptions.LoadFromFile, Parse Fields Error. \"DestFields\" holds " +
                                         std::to_string(fields.size()) +
                                         " characters, more than the 307200 a session value may hold; its last "
                                         "fields would be lost.");
  }
  EXPECT_TRUE(o.DestFieldNames.empty());
  // One just inside the limit is read whole.
  while (fields.size() > TMyIniFile::kMaxValueLength) fields.erase(fields.rfind('|'));
  // Whole items were cut from the end until the text fits. The field count is then the '|' count
  // plus one, which proves nothing was cut inside an item.
  o.LoadFromFile(Session("DestTable=t\r\nDestFields=" + fields + "\r\n"), "Load");
  EXPECT_EQ(o.GetFieldCount(), static_cast<size_t>(std::count(fields.begin(), fields.end(), '|') + 1));
}

// Names are compared without regard to ASCII case, and the message names the first clashing pair
// in text order: in the second case items 1 and 3 give "id and ID".
TEST_F(TableDestOptionsTest, TwoFieldsOnOneColumnAreRefused) {
  struct {
    const char* text;
    const char* both;  // nullptr: accepted
  } cases[] = {
      {"a#text##|A#text##", "a and A"},
      {"id#integer##|name#text##|ID#integer##", "id and ID"},
      {"Name,x,|NAME,x,", "Name and NAME"},
      {"a#text##|b#text##", nullptr},
      {"\xC3\xA9#text##|\xC3\x89#text##", nullptr},  // SQLite folds ASCII letters only
  };
  for (const auto& c : cases) {
    TTableDestOptions o;
    std::string error;
    try {
      o.SetFieldsText(c.text);
    } catch (const EError& e) {
      error = e.what();
    }
    if (!c.both) {
      EXPECT_EQ(error, "") << c.text;
      continue;
    }
    EXPECT_EQ(error, std::string("TTableDestOptions.LoadFromFile, DestFields: ") + c.both +
                         " name the same column; map each column once.");
    EXPECT_TRUE(o.DestFieldNames.empty());
  }
}

// `Refresh` reads the table, so each saved type comes from the table's declared type, not from the
// caller, and the date format on the text column `name` is dropped. Keys are written in a fixed
// order, with `LoadType` as an index and lines ending in "\n".
TEST_F(TableDestOptionsTest, SavesKeysInOrderAndTheKeyOnlyWhereItIsUsed) {
  Exec("create table people (id integer, name nvarchar(255), born datetime)");
  TTableDestOptions o;
  o.TableOptions.DestTable = "people";
  o.TableOptions.LoadType = "Update";
  o.TableOptions.UpdateKey = "id";
  o.Refresh();
  o.AddField({"id", "", "", false});
  o.AddField({"name", "yyyy-mm-dd", "NA", true});  // not a date field: the format is dropped
  o.AddField({"born", "dd.mm.yyyy", "", false});
  EXPECT_EQ(o.GetDateFormat(1), "");
  EXPECT_EQ(o.GetDateFormat(2), "dd.mm.yyyy");
  EXPECT_TRUE(o.IsMarked(1));
  std::string file = dir.File("u.ldr");
  o.SaveToFile(file, "Load");
  EXPECT_EQ(test::ReadAll(file),
            "[Load]\nDestSchema=\nDestTable=people\nLoadType=2\nUpdateKey=id\nSaveToSqlFile=\n"
            "SqlToSqlEncoding=\nDestFields=id#integer##|name#nvarchar(255)##NA|born#datetime#dd.mm.yyyy#\n");

  // Loading what was saved gives options equal to the originals by `SameAs`.
  TTableDestOptions back;
  back.LoadFromFile(file, "Load");
  EXPECT_TRUE(back.SameAs(o));

  // These save without a `Refresh` and without a mapping. An empty load type is saved as 1 (the
  // Replace index), "Struct Only" writes an empty `LoadType`, and `UpdateKey` is written only for
  // Update and Upsert.
  struct Case {
    const char* loadType;
    const char* savedIndex;  // "" when no key is written
    bool keyWritten;
  } cases[] = {{"Append", "0", false}, {"Replace", "1", false}, {"Update", "2", true},
               {"Upsert", "3", true},  {"", "1", false},       {"Struct Only", "", false}};
  for (const auto& c : cases) {
    TTableDestOptions s;
    s.TableOptions.DestTable = "people";
    s.TableOptions.LoadType = c.loadType;
    s.TableOptions.UpdateKey = "id";
    std::string f = dir.File(std::string("k") + c.loadType + ".ldr");
    s.SaveToFile(f, "Load");
    TMyIniFile ini(f);
    EXPECT_EQ(ini.ReadString("Load", "LoadType", ""), c.savedIndex) << c.loadType;
    EXPECT_EQ(ini.ValueExists("Load", "UpdateKey"), c.keyWritten) << c.loadType;
  }
}

// `AddLoadedField` keeps the parts as given, with no table lookup. Separators inside parts must be
// escaped on save, and the literal "100%23" must come back unchanged rather than decoded to
// "100#". The single-space NULL text in the last item must survive the trimming of spaces at the
// end of the text.
TEST_F(TableDestOptionsTest, MappingPartsWithSeparatorsSurviveASaveAndLoad) {
  TTableDestOptions o;
  o.AddLoadedField({"a|b", "", "#N/A", false});
  o.AddLoadedField({"c#d", "dd/mm/yyyy", "100%23", false});
  o.AddLoadedField({"line\r\nbreak", "", "plain %", false});
  o.AddLoadedField({"tab\tand%20", "", " ", false});  // a blank NULL text at the very end
  std::string file = dir.File("m.ldr");
  o.SaveToFile(file, "Load");
  TTableDestOptions back;
  back.LoadFromFile(file, "Load");
  EXPECT_EQ(back.DestFieldNames, o.DestFieldNames);
  EXPECT_EQ(back.GetNullIf(0), "#N/A");
  EXPECT_EQ(back.GetDateFormat(1), "dd/mm/yyyy");
  EXPECT_EQ(back.GetNullIf(1), "100%23");
  EXPECT_EQ(back.GetNullIf(2), "plain %");
  EXPECT_EQ(back.GetNullIf(3), " ");
  // Plain parts are written as they are, for older readers.
  EXPECT_NE(test::ReadAll(file).find("#plain %|"), std::string::npos);
}

// The table's column order (id, name, d) and the mapping's order (name, id, d) are kept apart, and
// the writer below uses the mapping's order. `Describe` reports the column type text as `ftMemo`
// and separates lines with "\r\n".
TEST_F(TableDestOptionsTest, RefreshReadsTheTableAndKeepsTheMapping) {
  Exec("create table t (id integer, name text, d datetime)");
  TTableDestOptions o;
  o.TableOptions.DestTable = "t";
  o.TableOptions.LoadType = "Upsert";
  o.TableOptions.UpdateKey = "id";
  o.SetFieldsText("name#text##-|id#integer##|d#datetime#dd.mm.yyyy#");
  o.Refresh();
  TDBTableStruct& s = o.TableStruct();
  EXPECT_EQ(s.TableFieldNames, (std::vector<std::string>{"id", "name", "d"}));
  EXPECT_EQ(s.FieldNames, (std::vector<std::string>{"name", "id", "d"}));
  EXPECT_EQ(s.FieldTypeOf("d"), ftDateTime);
  EXPECT_EQ(s.NullTexts.Value("name"), "-");
  EXPECT_EQ(s.DateFormats.Value("d"), "dd.mm.yyyy");
  EXPECT_EQ(s.LoadType, "Upsert");
  EXPECT_EQ(s.UpdateKey, "id");
  EXPECT_EQ(s.DBType, "Sqlite");
  EXPECT_NE(dynamic_cast<TSqliteDateFormatParser*>(&s.DateParser()), nullptr);
  EXPECT_EQ(o.DestDescription(), "DB: " + dir.File("target.db") + ", Table: t");
  EXPECT_EQ(o.DestShortName(), "t");
  std::string describe = o.Describe();
  EXPECT_NE(describe.find("DataConvertModel class TTableDestOptions\r\n"), std::string::npos);
  EXPECT_NE(describe.find("Dest Selected Field TFieldType:\r\nname=ftMemo\r\nid=ftInteger\r\nd=ftDateTime"),
            std::string::npos)
      << describe;
  EXPECT_NE(describe.find("Dest All Field DB Type:\r\nid=integer\r\nname=text\r\nd=datetime"), std::string::npos);

  // `PrepareConvert` chooses the database writer unless `SaveToSqlFile` is set; a second call
  // after setting it switches `DataWriter` to the SQL file writer.
  o.PrepareConvert();
  ASSERT_EQ(o.DataWriter, o.DBWriter());
  EXPECT_NE(dynamic_cast<TSqliteWriter*>(o.DataWriter), nullptr);
  EXPECT_EQ(o.DataWriter->FieldNames(), (std::vector<std::string>{"name", "id", "d"}));
  EXPECT_TRUE(o.NeedWrite());

  o.TableOptions.SaveToSqlFile = dir.File("out.sql");
  o.PrepareConvert();
  EXPECT_EQ(o.DataWriter, o.SqlWriter());
}

// `Refresh` on a missing table leaves the structure empty without raising, so the session still
// loads. The database's own error surfaces from `PrepareConvert`.
TEST_F(TableDestOptionsTest, AMissingTableStopsThePreparationNotTheLoad) {
  TTableDestOptions o;
  o.LoadFromFile(Session("DestTable=missing\r\nDestFields=id#integer##\r\n"), "Load");
  o.Refresh();  // a session still loads
  EXPECT_TRUE(o.TableStruct().FieldNames.empty());
  try {
    o.PrepareConvert();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "no such table: missing");
  }
  // No table chosen: the writer reports it when the run starts.
  TTableDestOptions none;
  // With no table chosen, the description is empty and `PrepareConvert` does not raise; the
  // writer's `BeforeWork` reports the missing field names instead.
  EXPECT_EQ(none.DestDescription(), "");
  none.PrepareConvert();
  try {
    none.DataWriter->BeforeWork();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "FieldNames is not init.");
  }
  // Nor without an open database.
  factory.Connection().Disconnect();
  TTableDestOptions closed;
  closed.TableOptions.DestTable = "t";
  closed.Refresh();
  EXPECT_THROW(closed.PrepareConvert(), EError);
}

// `AddAllFields` yields every table column in table order: "s" was already mapped first but ends
// up last and appears once. Date columns get the format "auto detect", which the structure then
// reports through `HasAutoDetectDates`.
TEST_F(TableDestOptionsTest, AddAllFieldsMapsEveryColumnWithAutoDetectForDates) {
  Exec("create table t (id integer, d date, s text)");
  TTableDestOptions o;
  o.TableOptions.DestTable = "t";
  o.AddLoadedField({"s", "", "", false});
  o.AddAllFields();
  EXPECT_EQ(o.DestFieldNames, (std::vector<std::string>{"id", "d", "s"}));
  EXPECT_EQ(o.DateFormats.Lines(), std::vector<std::string>{"d=auto detect"});
  EXPECT_TRUE(o.TableStruct().HasAutoDetectDates());
}

TEST_F(TableDestOptionsTest, ClassesAreFoundByTheirNames) {
  // The options class is created from the name "UTableDestOptions.TTableDestOptions" alone.
  auto options = TRttiUtil::CastTo<TDestOptions>(TRttiUtil::CreateByName("UTableDestOptions.TTableDestOptions"));
  EXPECT_NE(dynamic_cast<TTableDestOptions*>(options.get()), nullptr);
  // `CreateWriter` builds the writer for the factory's connection, here the SQLite writer bound to
  // the fixture's connection.
  auto writer = convert.CreateWriter();
  auto* sqlite = dynamic_cast<TSqliteWriter*>(writer.get());
  ASSERT_NE(sqlite, nullptr);
  EXPECT_EQ(sqlite->Connection(), &factory.Connection());
  EXPECT_EQ(convert.GetDBType(), "Sqlite");
  EXPECT_NE(dynamic_cast<TSqliteDateFormatParser*>(TDBConvertObjectFactory::CreateDateFormatParser("SQLite").get()),
            nullptr);

  // For a MySQL connection the writer class resolves to `TMysqlWriter`, which is not a
  // `TDBWriter`, so the cast fails with a message naming its real type. A factory with no
  // connection also raises.
  TRttiUtil::RegisterType<TMysqlWriter>("UMysqlWriter");
  TUniConnection other;
  other.ProviderName = "MySQL";
  TDBConvertObjectFactory mysql;
  mysql.SetConnection(&other);
  try {
    mysql.CreateWriter();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TDBWriter, Real type: TMysqlWriter");
  }
  TDBConvertObjectFactory none;
  EXPECT_THROW(none.CreateWriter(), EError);
}

// Whole sessions: a text file through the engine into an SQLite table.
class SessionRunTest : public TableDestOptionsTest {
 protected:
  // The base `SetUp` must run first so the global factories exist before the session registries
  // are built.
  void SetUp() override {
    TableDestOptionsTest::SetUp();
    sessions.BuildRegistries();
  }
  // Runs a session file; answers the run log.
  std::string Run(const std::string& sessionFile, TConvertSessionExecutor* executorOut = nullptr) {
    auto session = sessions.LoadSession(sessionFile);
    TLogConvertOutputer outputer;
    outputer.FileName = dir.File("run.log");
    DeleteFileAt(outputer.FileName);
    TConvertSessionExecutor executor;
    executor.SetOutputer(&outputer);
    executor.SetSession(session.get());
    EXPECT_TRUE(executor.Execute());
    if (executorOut) *executorOut = std::move(executor);
    return test::ReadAll(outputer.FileName);
  }
  TGranarySessionObjectFactory sessions;
};

// A column name with a space and '+' must be quoted throughout. The data covers several
// conversions: "31.12.2020" read as dd.mm.yyyy is stored as 2020-12-31, "1.234,5" becomes 1234.5,
// and "NA" in the column whose NULL text is "NA" becomes NULL. The unparsable date "xx" is stored
// as given, and "O'Brien; --" must arrive as one literal value.
TEST_F(SessionRunTest, EachWriteModeEndToEnd) {
  Exec("create table t (id integer primary key, name text, \"Sachverhalt L+L\" text, seen datetime, amount double)");
  Exec("insert into t values (1, 'old', null, null, null), (9, 'keep', null, null, null)");
  std::string csv = dir.Write("data.csv",
                              "id,name,Sachverhalt L+L,seen,amount\r\n"
                              "1,Ann,a+b,31.12.2020,\"1.234,5\"\r\n"
                              "2,Bob,NA,01.02.2021,-\r\n"
                              "2,dup,x,01.02.2021,1\r\n"
                              "3,\"O'Brien; --\",c,xx,2\r\n");
  auto session = [&](int loadType) {
    return Session("ConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + csv +
                       "\r\nSourceHeader=-1\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nDestTable=t\r\nLoadType=" +
                       std::to_string(loadType) +
                       "\r\nUpdateKey=id\r\nDestFields=id#integer##|name#text##|Sachverhalt L+L#text##NA|"
                       "seen#datetime#dd.mm.yyyy#|amount#double##\r\nErrorsToAllow=0\r\nLogFile=\r\n",
                   "s" + std::to_string(loadType) + ".ldr");
  };
  // Replace: the old rows go; the duplicate key fails alone.
  std::string log = Run(session(1));
  // Replace deleted rows 1 and 9 first. The second id 2 ("dup") fails on the primary key, is
  // logged and is written to data_bad.txt, while the run itself still succeeds.
  EXPECT_EQ(Select("select id, name, \"Sachverhalt L+L\", seen, amount from t order by id"),
            (TRows{{"1", "Ann", "a+b", "2020-12-31", "1234.5"},
                   {"2", "Bob", "<null>", "2021-02-01", "<null>"},
                   {"3", "O'Brien; --", "c", "xx", "2.0"}}));
  EXPECT_NE(log.find("UNIQUE constraint failed: t.id"), std::string::npos) << log;
  EXPECT_NE(test::ReadAll(dir.File("data_bad.txt")).find("\"2\",\"dup\""), std::string::npos) << log;

  // Append on top: every key exists, so every row fails, and nothing changes.
  Run(session(0));
  // Append over ids 1 to 3, which all exist, fails every row and leaves the count at 3.
  EXPECT_EQ(Select("select count(*) from t"), (TRows{{"3"}}));

  // Update: rows matched by id take the file's values (the duplicate wins last).
  Exec("update t set name = 'changed'");
  // Both id 2 rows match, so the later "dup" overwrites "Bob".
  Run(session(2));
  EXPECT_EQ(Select("select id, name from t order by id"), (TRows{{"1", "Ann"}, {"2", "dup"}, {"3", "O'Brien; --"}}));

  // Upsert: new keys are added.
  Exec("delete from t where id = 3");
  // Upsert adds the deleted id 3 back and updates the others, so the count returns to 3.
  Run(session(3));
  EXPECT_EQ(Select("select count(*) from t"), (TRows{{"3"}}));
}

// With `SaveToSqlFile`, statements go to the file and the table stays empty. Replace writes a
// "delete" first, names are bracketed, and the quote in "x'y" is doubled.
TEST_F(SessionRunTest, StatementsToAnSqlFileInsteadOfTheDatabase) {
  Exec("create table t (id integer, name text)");
  std::string csv = dir.Write("d.csv", "id,name\r\n1,Ann\r\n2,\"x'y\"\r\n");
  std::string sql = dir.File("out/t.sql");
  Run(Session("ConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + csv +
              "\r\nSourceHeader=-1\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nDestTable=t\r\nLoadType=1\r\nSaveToSqlFile=" + sql +
              "\r\nSqlToSqlEncoding=UTF-8\r\nDestFields=id#integer##|name#text##\r\n"));
  EXPECT_EQ(test::ReadAll(sql),
            "delete from [t];\r\n"
            "insert into [t] ([id],[name]) \r\n  values (1,'Ann') ;\r\n"
            "insert into [t] ([id],[name]) \r\n  values (2,'x''y') ;\r\n");
  EXPECT_EQ(Select("select count(*) from t"), (TRows{{"0"}}));
}

}  // namespace
}  // namespace tabulon
