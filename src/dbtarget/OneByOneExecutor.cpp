#include "dbtarget/OneByOneExecutor.h"

#include <charconv>
#include <cmath>

#include "app/DBTypeUtil.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/SqlCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/ConvertError.h"

namespace tabulon {

namespace {

std::string_view TrimView(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= 32) ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(i, n - i);
}

// The number markers that stand for NULL in number fields.
bool IsNullNumber(std::string_view t) { return t.empty() || t == "-" || t == "--" || SameText(t, "N/A"); }

// The text between the first "(" and the next ")" ("(1,234)" -> "1,234"); the
// text itself when it has no "(".
std::string_view InsideParentheses(std::string_view t) {
  size_t open = t.find('(');
  if (open == std::string_view::npos) return t;
  size_t close = t.find(')', open + 1);
  return t.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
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

bool ReadDouble(std::string_view s, std::string_view decimalSeparator, double& value) {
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

void TOneByOneExecutor::Prepare() {
  dateText_.clear();
  TUniConnection& conn = Connection();
  if (!helper_) SetQuery(Query);
  provider_ = AsciiLower(conn.ProviderName);
  BatchSize = EffectiveCommitCount(helper_->GetCommitCount());
  useUnicode_ = OptionIsTrue(conn.SpecificOptions.Value("UseUnicode"));
  useTransaction_ = helper_->UseTransaction();
  if (useTransaction_ && conn.InTransaction()) {
    TLog::Global().Info("TOneByOneExecutor.Prepare: rolling back a transaction left open by an earlier run.");
    conn.Rollback();
  }
  if (Query->Prepared()) Query->Unprepare();
  std::string sql = Creator().BuildStatement();
  bool started = false;
  try {
    Query->SetSQL(sql);
    Query->Prepare();
    if (useTransaction_) {
      conn.StartTransaction();
      started = true;
    }
    int count = Creator().FieldCount();
    params_.assign(static_cast<size_t>(count), nullptr);
    types_.assign(static_cast<size_t>(count), ftUnknown);
    for (int i = 0; i < count; ++i) {
      params_[static_cast<size_t>(i)] = &Query->ParamByName(Creator().GetParamName(i));
      types_[static_cast<size_t>(i)] = Creator().GetFieldType(i);
    }
  } catch (const std::exception& e) {
    if (started && conn.InTransaction()) conn.Rollback();
    Query->Unprepare();
    throw EError(sql + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::Finish() {
  if (useTransaction_) CommitRun();
  if (Query) Query->Unprepare();
}

void TOneByOneExecutor::BeginRow() {
  for (TParam* p : params_) p->Clear();
}

void TOneByOneExecutor::WriteRow(int64_t rowIndex) {
  RowIndex = rowIndex;
  TUniConnection& conn = Connection();
  // A commit that failed, or an error that made the engine end the transaction,
  // must not leave the following rows in autocommit mode.
  if (useTransaction_ && !conn.InTransaction()) conn.StartTransaction();
  try {
    Query->ExecSQL();
  } catch (const std::exception& e) {
    if (rowIndex <= 20 && !dateText_.empty()) TLog::Global().Error("In TUniDBWriter.Write, All Date: " + dateText_);
    dateText_.clear();
    std::string message = Query->SQL() + "\r\n" + e.what();
    if (useTransaction_ && !conn.InTransaction())
      message += "\r\nThe database ended the open transaction: the rows written since the last commit are not saved.";
    throw EError(message);
  }
  dateText_.clear();
  if (useTransaction_) CommitIfDue(rowIndex, BatchSize);
}

void TOneByOneExecutor::SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) {
  if (fieldIndex < 0 || static_cast<size_t>(fieldIndex) >= params_.size())
    throw EError("TOneByOneExecutor.SetValue " + std::to_string(fieldIndex) + "\r\nField index out of range");
  RowIndex = rowIndex;
  TParam& param = *params_[static_cast<size_t>(fieldIndex)];
  param.Clear();
  try {
    Bind(param, fieldIndex, text);
  } catch (const std::exception& e) {
    param.Clear();
    throw EError("TOneByOneExecutor.SetValue " + FieldName(fieldIndex) + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::Bind(TParam& param, int fieldIndex, const std::string& text) {
  TSqlCreator& creator = *SqlCreator;
  const TFieldType type = types_[static_cast<size_t>(fieldIndex)];

  // 1. Null texts.
  if (text == "null" || text == "(null)" || creator.IsNullValueAt(fieldIndex, text)) {
    param.DataType = type;
    return;
  }
  // 2.-3. Large objects. Texts keep every character (UTF-8) whatever the
  // connection's "UseUnicode" says; binary objects take the text's own bytes.
  if (IsLobFieldType(type)) {
    param.DataType = type;
    if (IsMemoFieldType(type) && text.empty() && provider_ != "sql server")
      param.AsString(std::string());
    else if (IsMemoFieldType(type) || type == ftVarBytes)
      param.AsString(text);
    else
      param.AsBlob(text);
    return;
  }
  // 4. Integers: a result longer than 9 characters is bound as a string, so the
  // database reads numbers beyond 32 bits itself.
  if (IsIntegerBindType(type)) {
    std::string_view t = TrimView(text);
    if (IsNullNumber(t)) return;
    std::string number = creator.ParseNumber(fieldIndex, InsideParentheses(t), "DB");
    if (number.size() > 9) {
      if (!IsIntegerText(number)) throw EConvertError("'" + number + "' is not a valid integer value");
      param.AsString(std::move(number));
      return;
    }
    int64_t value = 0;
    if (!ReadInt64(number, value)) throw EConvertError("'" + number + "' is not a valid integer value");
    param.AsInteger(value);
    return;
  }
  // 5. Booleans.
  if (type == ftBoolean) {
    std::string_view t = TrimView(text);
    if (t.empty() || SameText(t, "N/A")) return;
    std::optional<bool> b = TSqlCreator::BooleanOfText(t);
    if (!b) throw EConvertError("'" + std::string(t) + "' is not a valid boolean value");
    param.AsBoolean(*b);
    return;
  }
  // 6. Floating-point numbers. Whole numbers are bound exactly as integers: a
  // double keeps only 15 to 17 digits, and the column's affinity still decides
  // how the value is stored.
  if (IsFloatBindType(type)) {
    std::string_view t = TrimView(text);
    if (IsNullNumber(t)) return;
    std::string number = creator.ParseNumber(fieldIndex, InsideParentheses(t), "DB");
    int64_t whole = 0;
    if (IsIntegerText(number) && ReadInt64(number, whole)) {
      param.AsInteger(whole);
      return;
    }
    double value = 0;
    if (!ReadDouble(number, creator.NumberParser().DecimalSeparator(), value))
      throw EConvertError("'" + number + "' is not a valid floating point value");
    param.AsFloat(value);
    return;
  }
  // 7. Dates, as the target's date text.
  if (IsDateFieldType(type)) {
    std::string_view t = TrimView(text);
    if (RowIndex <= 20) {
      dateText_ += FieldName(fieldIndex);
      dateText_ += "=>\"";
      dateText_ += t;
      dateText_ += "\"    ";
    }
    if (TSqlCreator::IsNullDate(t)) {
      param.DataType = type;
      return;
    }
    param.AsString(creator.FormatDateAt(fieldIndex, t));
    return;
  }
  // 8. Text.
  if (provider_ == "sql server" && text.size() > 4000 && Utf8Length(text) > 4000) {
    param.AsString(Utf8Left(text, 4000));
    return;
  }
  if (useUnicode_) param.DataType = ftWideString;
  param.AsString(text);
}

}  // namespace tabulon
