#include "dbtarget/OneByOneExecutor.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "core/DBTypeUtil.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/DataWriter.h"
#include "dbtarget/SqlCreator.h"
#include "dbtarget/sqlite/SqlEngine.h"
#include "dbtarget/sqlite/SqlStatement.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/ConvertError.h"
#include "values/TableStruct.h"

namespace tabulon {

namespace {

// The number markers that stand for NULL in number fields.
bool IsNullNumber(std::string_view t) { return t.empty() || t == "-" || t == "--" || SameText(t, "N/A"); }

// The text between the first "(" and the next ")" ("NumberInt(5)" -> "5"); the
// text itself when it has no "(", or when it is wholly in parentheses, which the
// number parser reads as an accounting negative ("(12)" -> -12).
std::string_view InsideParentheses(std::string_view t) {
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') return t;
  // A plain loop: numbers are short, and this runs for every number of an import.
  size_t open = 0;
  while (open < t.size() && t[open] != '(') ++open;
  if (open == t.size()) return t;
  // A sign before the parentheses ("-(12)") is no marker's name: the text stays
  // whole, and reads as no number.
  bool marker = false;
  for (size_t k = 0; k < open; ++k) marker = marker || (t[k] != '-' && t[k] != '+' && t[k] != ' ');
  if (!marker) return t;
  size_t close = t.find(')', open + 1);
  return t.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
}

// Failures of the database file rather than of the row: every later row would
// fail the same way.
bool IsTargetFault(int code) {
  switch (code) {
    case sqlcode::kBusy:
    case sqlcode::kLocked:
    case sqlcode::kNoMem:
    case sqlcode::kReadOnly:
    case sqlcode::kInterrupt:
    case sqlcode::kIoErr:
    case sqlcode::kCorrupt:
    case sqlcode::kFull:
    case sqlcode::kCantOpen:
    case sqlcode::kProtocol:
    case sqlcode::kNotADb:
      return true;
    default:
      return false;
  }
}

bool ReadInt64(std::string_view s, int64_t& value) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

bool IsIntegerText(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Plain decimals of at most 15 significant digits ("1234.5", "-0.25"): the digits
// as an integer and one division by an exact power of ten give the correctly
// rounded value, much faster than a general conversion.
bool ReadPlainDecimal(std::string_view s, char point, double& value) {
  static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0, n = s.size();
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  uint64_t mantissa = 0;
  int significant = 0, fraction = -1;
  bool digit = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (mantissa != 0 && ++significant > 15) return false;
      if (fraction >= 0 && ++fraction > 15) return false;
    } else if (c == point && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  double v = static_cast<double>(mantissa) / powers[fraction < 0 ? 0 : fraction];
  value = negative ? -v : v;
  return true;
}

bool ReadDouble(std::string_view s, std::string_view decimalSeparator, double& value) {
  if (decimalSeparator.size() == 1 && ReadPlainDecimal(s, decimalSeparator[0], value)) return true;
  std::string t(s);
  if (!decimalSeparator.empty() && decimalSeparator != ".") {
    size_t p;
    if (t.find('.') != std::string::npos) return false;  // not the machine's own format
    while ((p = t.find(decimalSeparator)) != std::string::npos) t.replace(p, decimalSeparator.size(), ".");
  }
  std::string_view v = t;
  if (!v.empty() && v[0] == '+') {
    v.remove_prefix(1);
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) return false;
  }
  if (v.empty()) return false;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
  return ec == std::errc() && end == v.data() + v.size() && std::isfinite(value);
}

// The number text the builder makes of a value, without a copy when it is the
// value itself.
std::string_view NumberText(TSqlCreator& creator, int fieldIndex, std::string_view value, std::string& buffer) {
  if (creator.NumberAsWritten(fieldIndex, value)) return value;
  buffer = creator.ParseNumber(fieldIndex, value, "DB");
  return buffer;
}

bool OptionIsTrue(const std::string& text) {
  std::string t = Trim(text);
  if (SameText(t, "true")) return true;
  int64_t n = 0;
  return ReadInt64(t, n) && n != 0;
}

}  // namespace

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetQuery(TUniQuery* query) {
  TDBWriteExecutor::SetQuery(query);
  helper_.reset();
  if (query && query->Connection())
    helper_ = CreateRoleObject<TDBHelper>(NormalizeDBType(query->Connection()->ProviderName), "DBHelper");
}

TabSqlStmt* TOneByOneExecutor::NoStatement() const {
  throw EError("TOneByOneExecutor: the statement is not prepared (was the connection closed?)");
}

void TOneByOneExecutor::StartPrepare() {
  dateText_.clear();
  PendingRows = 0;
  TUniConnection& conn = Connection();
  if (!helper_) SetQuery(Query);
  provider_ = AsciiLower(conn.ProviderName);
  BatchSize = EffectiveCommitCount(helper_->GetCommitCount());
  useUnicode_ = OptionIsTrue(conn.SpecificOptions.Value("UseUnicode"));
  useTransaction_ = helper_->UseTransaction();
}

void TOneByOneExecutor::SetUpField(int i, int parameterIndex) {
  TField& f = fields_[static_cast<size_t>(i)];
  f.Index = parameterIndex;
  f.Type = Creator().GetFieldType(i);
  f.Rule = IsLobFieldType(f.Type)       ? TRule::LargeObject
           : IsIntegerBindType(f.Type)  ? TRule::Integer
           : f.Type == ftBoolean        ? TRule::Boolean
           : IsFloatBindType(f.Type)    ? TRule::Float
           : IsDateFieldType(f.Type)    ? TRule::Date
                                        : TRule::Text;
  if (TTableStruct* table = Creator().TableStruct()) {
    int n = table->NullTexts.IndexOfName(Creator().FieldName(i));
    f.HasNullText = n >= 0;
    if (f.HasNullText) f.NullText = table->NullTexts.ValueFromIndex(static_cast<size_t>(n));
  }
}

void TOneByOneExecutor::Prepare() {
  StartPrepare();
  TUniConnection& conn = Connection();
  if (useTransaction_ && conn.InTransaction()) {
    TLog::Global().Info("TOneByOneExecutor.Prepare: rolling back a transaction left open by an earlier run.");
    conn.Rollback();
  }
  if (Query->Prepared()) Query->Unprepare();
  std::string sql = Creator().BuildStatement();
  update_ = AsciiLower(Trim(sql)).rfind("update", 0) == 0;
  bool started = false;
  try {
    Query->SetSQL(sql);
    Query->Prepare();
    if (useTransaction_) {
      conn.StartTransaction();
      started = true;
    }
    TabSqlStmt* stmt = Statement();
    const TabSqlEngineApi& api = conn.Engine();
    api_ = &api;
    int count = Creator().FieldCount();
    fields_.assign(static_cast<size_t>(count), TField());
    for (int i = 0; i < count; ++i) {
      const std::string& name = Creator().GetParamName(i);
      int index = api.bind_parameter_index(stmt, (":" + name).c_str());
      if (index <= 0) throw EDatabaseError("Parameter '" + name + "' not found", sqlcode::kMisuse);
      SetUpField(i, index);
    }
    api.clear_bindings(stmt);
    serial_ = 1;
    PrepareGroup(sql);
  } catch (const std::exception& e) {
    if (started && conn.InTransaction()) conn.Rollback();
    Query->Unprepare();
    throw EError(sql + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::Finish() {
  groupQuery_.reset();
  groupRows_ = 0;
  if (useTransaction_) CommitRun();
  if (Query) Query->Unprepare();
}

namespace {

// What makes one statement of several rows store something else than a statement
// per row: constraints that keep a failed statement's earlier rows (ON CONFLICT
// FAIL), checks at the end of the statement (foreign keys), triggers, views and
// virtual tables. Unknown targets count as such.
bool RowsMayDependOnTheStatement(TUniConnection& conn, const TDBHelper& helper, const std::string& schema,
                                 const std::string& table) {
  {
    TSqlStatement fk(conn, "PRAGMA foreign_keys");
    if (!fk.Step() || fk.Int64(0) != 0) return true;
  }
  bool found = false;
  const std::string home = schema.empty() ? std::string("main") : schema;
  for (const std::string& s : {home, std::string("temp")}) {
    TSqlStatement st(conn, "SELECT type, sql FROM " + helper.QuoteName(s) +
                               ".sqlite_master WHERE tbl_name = ?1 COLLATE NOCASE");
    st.BindText(1, table);
    while (st.Step()) {
      const std::string type = AsciiLower(st.Text(0));
      const std::string sql = AsciiLower(st.Text(1));
      if (type == "trigger" || type == "view") return true;
      if (type != "table") continue;
      if (sql.find("conflict") != std::string::npos || sql.find("virtual") != std::string::npos) return true;
      found = true;
    }
  }
  return !found;
}

}  // namespace

void TOneByOneExecutor::PrepareGroup(const std::string& statement) {
  groupQuery_.reset();
  groupRows_ = 0;
  const int count = static_cast<int>(fields_.size());
  TTableStruct* table = Creator().TableStruct();
  if (!useTransaction_ || count == 0 || !table || !helper_) return;
  // 999 parameters is what every build of the engine takes.
  const int rows = std::min(32, 999 / count);
  if (rows < 2) return;
  const std::vector<std::string>& values = Creator().ValueExpressions;
  if (values.size() != fields_.size()) return;
  std::string tuple = "(";
  for (int i = 0; i < count; ++i) {
    if (values[static_cast<size_t>(i)] != ":" + Creator().GetParamName(i)) return;  // an expression around a value
    tuple += i ? ",:" : ":";
    tuple += Creator().GetParamName(i);
  }
  tuple += ")";
  const std::string lower = AsciiLower(Trim(statement));
  if (lower.rfind("insert", 0) != 0) return;  // an update writes row by row
  const size_t at = statement.rfind(tuple);
  if (at == std::string::npos || !Trim(statement.substr(at + tuple.size())).empty()) return;
  try {
    if (RowsMayDependOnTheStatement(Connection(), *helper_, table->SchemaName, table->TableName)) return;
    std::string one = "(";
    for (int i = 0; i < count; ++i) one += i ? ",?" : "?";
    one += ")";
    std::string sql = statement.substr(0, at);
    for (int r = 0; r < rows; ++r) {
      if (r) sql += ",";
      sql += one;
    }
    auto query = std::make_unique<TUniQuery>(&Connection());
    query->SetSQL(sql);
    query->Prepare();
    groupQuery_ = std::move(query);
    groupRows_ = rows;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("TOneByOneExecutor.Prepare: rows are written one by one: ") + e.what());
  }
}

int TOneByOneExecutor::GroupRows(int64_t rowIndex) const {
  if (groupRows_ == 0) return 0;
  // Commits stay where a row-by-row run makes them: after every BatchSize-th row.
  if (BatchSize > 0 && rowIndex % BatchSize + groupRows_ > BatchSize) return 0;
  return groupRows_;
}

bool TOneByOneExecutor::WriteGroup(int64_t rowIndex, const TConvertedRow* rows, int count, int columns) {
  if (count != GroupRows(rowIndex) || count == 0 || columns > static_cast<int>(fields_.size())) return false;
  TUniConnection& conn = Connection();
  const TabSqlEngineApi& api = *api_;
  TabSqlStmt* stmt = groupQuery_->Statement();
  if (!stmt) return false;
  if (!conn.InTransaction()) conn.StartTransaction();
  const int width = static_cast<int>(fields_.size());
  for (int r = 0; r < count; ++r) {
    const TConvertedValue* values = rows[r].Values;
    const std::string* texts = rows[r].Texts;
    const int base = r * width + 1;
    for (int i = 0; i < width; ++i) {
      int rc;
      if (i >= columns) {
        rc = api.bind_null(stmt, base + i);
      } else {
        const TConvertedValue& v = values[i];
        switch (v.Kind) {
          case TParam::Kind::Integer: rc = api.bind_int64(stmt, base + i, v.Integer); break;
          case TParam::Kind::Float: rc = api.bind_double(stmt, base + i, v.Float); break;
          case TParam::Kind::Text:
          case TParam::Kind::Blob: {
            const std::string& t = v.AsGiven ? texts[i] : v.Text;
            if (t.size() > static_cast<size_t>(INT_MAX)) return false;  // row by row reports it
            rc = v.Kind == TParam::Kind::Text
                     ? api.bind_text_static(stmt, base + i, t.data(), static_cast<int>(t.size()))
                     : api.bind_blob_static(stmt, base + i, t.data(), static_cast<int>(t.size()));
            break;
          }
          default: rc = api.bind_null(stmt, base + i); break;
        }
      }
      if (rc != sqlcode::kOk) return false;
    }
  }
  RowIndex = rowIndex + count - 1;
  const int rc = api.step(stmt);
  api.reset(stmt);
  if (rc != sqlcode::kDone && rc != sqlcode::kRow) {
    if (!conn.InTransaction() && PendingRows > 0) {
      // The database rolled back the whole transaction: the rows before the group
      // are lost, as a failing single row would have found.
      std::string message = Query->SQL() + "\r\n" + conn.LastErrorText();
      const bool targetFault = IsTargetFault(conn.LastErrorCode());
      int64_t lost = PendingRows;
      PendingRows = 0;
      throw ETargetFault(message, lost, targetFault ? ETargetFault::crNotSaved : ETargetFault::crRejected);
    }
    return false;  // the statement undid its rows: they go one by one
  }
  dateText_.clear();
  PendingRows += count;
  CommitIfDue(rowIndex + count - 1, BatchSize);
  return true;
}

void TOneByOneExecutor::WriteRow(int64_t rowIndex) {
  RowIndex = rowIndex;
  TUniConnection& conn = Connection();
  const TabSqlEngineApi& api = conn.Engine();
  TabSqlStmt* stmt = Statement();
  // A commit that failed, or an error that made the engine end the transaction,
  // must not leave the following rows in autocommit mode.
  if (useTransaction_ && !conn.InTransaction()) conn.StartTransaction();
  // Fields this row gave no value are NULL, not the value of an earlier row.
  for (TField& f : fields_)
    if (f.Serial != serial_) {
      f.Value.Kind = TParam::Kind::Null;
      api.bind_null(stmt, f.Index);
    }
  ++serial_;
  int rc = api.step(stmt);
  if (rc == sqlcode::kDone || rc == sqlcode::kRow) {
    api.reset(stmt);
  } else {
    api.reset(stmt);
    if (rowIndex <= 20 && !dateText_.empty()) TLog::Global().Error("In TUniDBWriter.Write, All Date: " + dateText_);
    dateText_.clear();
    std::string message = Query->SQL() + "\r\n" + conn.LastErrorText();
    const bool targetFault = IsTargetFault(conn.LastErrorCode());
    if (useTransaction_ && !conn.InTransaction() && PendingRows > 0) {
      // The database rolled back the whole transaction, not just this row.
      int64_t lost = PendingRows;
      PendingRows = 0;
      throw ETargetFault(message, lost, targetFault ? ETargetFault::crNotSaved : ETargetFault::crRejected);
    }
    if (targetFault) throw ETargetFault(message, 0, ETargetFault::crNotSaved);
    throw EError(message);
  }
  dateText_.clear();
  // What the database did, not what was asked of it: the table may skip a row.
  if (api.changes(conn.Handle()) == 0) {
    if (useTransaction_) CommitIfDue(rowIndex, BatchSize);
    if (update_)
      throw ERowNotStored("The row matched no key: no row of the table has this " +
                              (Creator().TableStruct() ? Creator().TableStruct()->UpdateKey : std::string("key")) +
                              ", nothing was updated",
                          ERowNotStored::nsNoKey);
    throw ERowNotStored("The row was skipped by the table's ON CONFLICT IGNORE: nothing was stored",
                        ERowNotStored::nsIgnored);
  }
  ++PendingRows;
  if (useTransaction_) CommitIfDue(rowIndex, BatchSize);
  else PendingRows = 0;
}

void TOneByOneExecutor::NoField(int fieldIndex) {
  throw EError("TOneByOneExecutor.SetValue " + std::to_string(fieldIndex) + "\r\nField index out of range");
}

void TOneByOneExecutor::SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) {
  TField& field = const_cast<TField&>(FieldAt(fieldIndex));
  RowIndex = rowIndex;
  field.Value.Kind = TParam::Kind::Null;
  field.Value.DataType = field.Type;
  try {
    Convert(field, fieldIndex, text, field.Value, rowIndex, dateText_, false);
    BindValue(field, field.Value, text);
  } catch (const std::exception& e) {
    field.Value.Kind = TParam::Kind::Null;
    field.Serial = 0;
    throw EError("TOneByOneExecutor.SetValue " + FieldName(fieldIndex) + "\r\n" + e.what());
  }
  field.Serial = serial_;
}

void TOneByOneExecutor::ConvertAhead(int64_t rowIndex, int fieldIndex, const std::string& text, TConvertedValue& value,
                                     std::string& dateText) {
  const TField& field = FieldAt(fieldIndex);
  value.Kind = TParam::Kind::Null;
  value.DataType = field.Type;
  value.AsGiven = false;
  value.KeptDate = false;
  try {
    Convert(field, fieldIndex, text, value, rowIndex, dateText, true);
  } catch (const std::exception& e) {
    value.Kind = TParam::Kind::Null;
    throw EError("TOneByOneExecutor.SetValue " + FieldName(fieldIndex) + "\r\n" + e.what());
  }
}

TOneByOneExecutor::TField& TOneByOneExecutor::TakeConverted(int fieldIndex, const TConvertedValue& value) {
  TField& field = const_cast<TField&>(FieldAt(fieldIndex));
  field.Value.Kind = value.Kind;
  field.Value.DataType = value.DataType;
  field.Value.Integer = value.Integer;
  field.Value.Float = value.Float;
  return field;
}

void TOneByOneExecutor::BindConverted(int fieldIndex, const TConvertedValue& value, const std::string& text) {
  TField& field = TakeConverted(fieldIndex, value);
  try {
    // Counted where SetValue would have counted it.
    if (value.KeptDate) SqlCreator->CountKeptDate(fieldIndex, value.Text);
    BindValue(field, value, text);
  } catch (const std::exception& e) {
    field.Value.Kind = TParam::Kind::Null;
    field.Serial = 0;
    throw EError("TOneByOneExecutor.SetValue " + FieldName(fieldIndex) + "\r\n" + e.what());
  }
  field.Serial = serial_;
}

void TOneByOneExecutor::BindValue(const TField& field, const TBoundValue& v, const std::string& text) {
  if (BindOne(Statement(), field, v, text) != sqlcode::kOk) Connection().RaiseLastError();
}

int TOneByOneExecutor::BindOne(TabSqlStmt* stmt, const TField& field, const TBoundValue& v, const std::string& text) {
  const TabSqlEngineApi& api = *api_;
  switch (v.Kind) {
    case TParam::Kind::Null: return api.bind_null(stmt, field.Index);
    case TParam::Kind::Integer: return api.bind_int64(stmt, field.Index, v.Integer);
    case TParam::Kind::Float: return api.bind_double(stmt, field.Index, v.Float);
    case TParam::Kind::Text:
    case TParam::Kind::Blob: {
      const std::string& t = v.AsGiven ? text : v.Text;
      if (t.size() > static_cast<size_t>(INT_MAX)) throw EDatabaseError("The value is too long", sqlcode::kError);
      // Not copied: the buffer stays unchanged until this field is bound again
      // (SetValue, or NULL in WriteRow for a field the row did not set).
      return v.Kind == TParam::Kind::Text ? api.bind_text_static(stmt, field.Index, t.data(), static_cast<int>(t.size()))
                                          : api.bind_blob_static(stmt, field.Index, t.data(), static_cast<int>(t.size()));
    }
  }
  return sqlcode::kOk;
}

// The row's loop of BindConverted without a call per value: the writing thread's
// share of every imported row.
void TOneByOneExecutor::BindConvertedRow(const TConvertedValue* values, const std::string* texts, int count,
                                         int& failedAt) {
  failedAt = 0;
  TabSqlStmt* stmt = Statement();
  for (; failedAt < count; ++failedAt) {
    const TConvertedValue& value = values[failedAt];
    TField& field = TakeConverted(failedAt, value);
    try {
      if (value.KeptDate) SqlCreator->CountKeptDate(failedAt, value.Text);
      if (BindOne(stmt, field, value, texts[failedAt]) != sqlcode::kOk) Connection().RaiseLastError();
    } catch (const std::exception& e) {
      field.Value.Kind = TParam::Kind::Null;
      field.Serial = 0;
      throw EError("TOneByOneExecutor.SetValue " + FieldName(failedAt) + "\r\n" + e.what());
    }
    field.Serial = serial_;
  }
  failedAt = -1;
}

// `ahead`: the text outlives the binding (the converting thread's copy of the
// row), so a value that is the text itself is bound from it without a copy.
void TOneByOneExecutor::Convert(const TField& field, int fieldIndex, const std::string& text, TBoundValue& v,
                                int64_t rowIndex, std::string& dateText, bool ahead) {
  TSqlCreator& creator = *SqlCreator;
  auto asText = [&](std::string_view t) {
    v.Kind = TParam::Kind::Text;
    if (ahead && t.data() == text.data() && t.size() == text.size()) {
      v.AsGiven = true;
      return;
    }
    v.AsGiven = false;
    v.Text.assign(t);
  };

  // 1. Null texts.
  if ((text.size() == 4 && text == "null") || (text.size() == 6 && text == "(null)") ||
      (field.HasNullText && SameText(text, field.NullText)))
    return;

  switch (field.Rule) {
    // 2.-3. Large objects. Texts keep every character (UTF-8) whatever the
    // connection's "UseUnicode" says; binary objects take the text's own bytes.
    case TRule::LargeObject:
      if (IsMemoFieldType(field.Type) && text.empty() && provider_ != "sql server") {
        asText(std::string_view());
      } else if (IsMemoFieldType(field.Type) || field.Type == ftVarBytes) {
        asText(text);
      } else {
        v.Kind = TParam::Kind::Blob;
        v.Text.assign(text);
      }
      return;

    // 4. Integers, in the 64-bit range: beyond it SQLite would keep a rounded
    // real in an integer column.
    case TRule::Integer: {
      std::string_view t = TrimView(text);
      if (IsNullNumber(t)) return;
      std::string parsed;
      std::string_view number = NumberText(creator, fieldIndex, InsideParentheses(t), parsed);
      if (ReadInt64(number, v.Integer)) {
        v.Kind = TParam::Kind::Integer;
        return;
      }
      if (IsIntegerText(number)) throw EConvertError("'" + std::string(t) + "' is out of range for an integer field");
      throw EConvertError("'" + std::string(t) + "' is not a valid integer value");  // as written
    }

    // 5. Booleans.
    case TRule::Boolean: {
      std::string_view t = TrimView(text);
      if (t.empty() || SameText(t, "N/A")) return;
      std::optional<bool> b = TSqlCreator::BooleanOfText(t);
      if (!b) throw EConvertError("'" + std::string(t) + "' is not a valid boolean value");
      v.Kind = TParam::Kind::Integer;
      v.Integer = *b ? 1 : 0;
      return;
    }

    // 6. Floating-point numbers. Whole numbers are bound exactly as integers: a
    // double keeps only 15 to 17 digits, and the column's affinity still decides
    // how the value is stored.
    case TRule::Float: {
      std::string_view t = TrimView(text);
      if (IsNullNumber(t)) return;
      std::string parsed;
      std::string_view number = NumberText(creator, fieldIndex, InsideParentheses(t), parsed);
      if (IsIntegerText(number)) {
        if (ReadInt64(number, v.Integer)) {
          v.Kind = TParam::Kind::Integer;
          return;
        }
        if (field.Type == ftLargeint)
          throw EConvertError("'" + std::string(t) + "' is out of range for an integer field");
      }
      if (!ReadDouble(number, creator.NumberParser().DecimalSeparator(), v.Float))
        throw EConvertError("'" + std::string(t) + "' is not a valid floating point value");  // as written
      v.Kind = TParam::Kind::Float;
      return;
    }

    // 7. Dates, as the target's date text.
    case TRule::Date: {
      std::string_view t = TrimView(text);
      if (rowIndex <= 20) {
        dateText += FieldName(fieldIndex);
        dateText += "=>\"";
        dateText += t;
        dateText += "\"    ";
      }
      if (TSqlCreator::IsNullDate(t)) return;
      if (ahead)
        v.KeptDate = creator.FormatDateAhead(fieldIndex, t, v.Text);
      else
        creator.FormatDateAt(fieldIndex, t, v.Text);
      v.Kind = TParam::Kind::Text;
      return;
    }

    // 8. Text.
    case TRule::Text:
      if (provider_ == "sql server" && text.size() > 4000 && Utf8Length(text) > 4000) {
        asText(Utf8Left(text, 4000));
        return;
      }
      if (useUnicode_) v.DataType = ftWideString;
      asText(text);
      return;
  }
}

}  // namespace tabulon
