// Writing rows over arbitrary bytes: (1) a "DestFields" mapping text either fails
// with the parse error or loads fields that save and load again unchanged; (2) a
// value put into an INSERT as a literal (text, number, date and boolean fields)
// either fails with a conversion error or gives one statement that SQLite runs,
// inserting one row whose text field holds the value exactly: no value can turn
// into SQL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dbtarget/SqlCreator.h"
#include "dbtarget/sqlite/SqliteDBClassInit.h"
#include "dbtarget/TableDestOptions.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "platform/Errors.h"
#include "values/ConvertError.h"
#include "values/SqliteDateFormatParser.h"
#include "values/TableStruct.h"

namespace {

using namespace tabulon;

void Mapping(const std::string& text) {
  static TTableDestOptions optionsObject, againObject;
  TTableDestOptions* options = &optionsObject;
  TTableDestOptions* again = &againObject;
  try {
    options->SetFieldsText(text);
  } catch (const EError& e) {
    // Refusals name the mapping's loader first, then what is wrong.
    if (std::string(e.what()).rfind("TTableDestOptions.LoadFromFile, ", 0) != 0) __builtin_trap();
    return;
  }
  again->SetFieldsText(options->FieldsText());
  if (again->DestFieldNames != options->DestFieldNames) __builtin_trap();
  for (size_t i = 0; i < options->GetFieldCount(); ++i)
    if (again->GetDateFormat(i) != options->GetDateFormat(i) || again->GetNullIf(i) != options->GetNullIf(i))
      __builtin_trap();
}

void Literal(const std::string& value) {
  static TTableStruct tableObject;
  static TSqlCreator creatorObject;
  static bool ready = [] {
    tableObject.SetDBType("Sqlite");
    tableObject.TableName = "t";
    tableObject.FieldNames = {"s", "n", "d", "b"};
    tableObject.FieldTypes = {{"s", ftString}, {"n", ftFloat}, {"d", ftDateTime}, {"b", ftBoolean}};
    tableObject.DateFormats.Put("d", "yyyy-mm-dd");
    creatorObject.SetTableStruct(&tableObject);
    return true;
  }();
  (void)ready;
  TSqlCreator* creator = &creatorObject;
  creator->Prepare();
  std::string sql = creator->GetInsertSql();
  sql = creator->ApplyValue(sql, 0, value);
  for (int field = 1; field < 4; ++field) {
    try {
      sql = creator->ApplyValue(sql, field, value);
    } catch (const EConvertError&) {
      sql = creator->ApplyValue(sql, field, "");
    }
  }
  TUniConnection conn;
  conn.ProviderName = "SQLite";
  conn.Database = ":memory:";
  conn.Connect();
  conn.ExecSQL("create table t (s text, n double, d datetime, b boolean)");
  TUniQuery q(&conn);
  q.SetSQL(sql);
  if (!q.Params().empty()) __builtin_trap();  // every placeholder was replaced
  q.ExecSQL();                                // one statement that runs
  q.SetSQL("select s, (select count(*) from t) from t");
  q.Open();
  if (q.AsInteger(1) != 1) __builtin_trap();
  if (value == "null" ? !q.IsNull(0) : q.AsString(0) != value) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    RegisterDateFormatParsers();
    RegisterSqliteDBClasses();
    return true;
  }();
  (void)registered;
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    Mapping(text);
  else
    Literal(text);
  return 0;
}
