/*
 * Turns a table structure into the SQL statements an import runs or writes to a file, and turns
 * text values into SQL literals. SetTableStruct picks the structure and its database helper.
 * Prepare, run by BuildStatement or whenever per-field info no longer matches the field list,
 * derives parameter names and sorts fields into date, number and large-object kinds. It then fills
 * info_ and builds one value expression per field, in field order. The statement builders join
 * those expressions. ApplyValue, FormatDate*, ParseNumber and NumberAsWritten convert single
 * values and keep per-field state in info_: counts of dates kept as written and each column's
 * number notation.
 */
#include "dbtarget/SqlCreator.h"

#include <charconv>
#include <cstdio>

#include "core/DBTypeUtil.h"
#include "dbtarget/DBHelper.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/ConvertError.h"
#include "values/DateFormatDetector.h"
#include "values/DateFormatParser.h"
#include "values/SqliteDateFormatParser.h"
#include "values/TableStruct.h"

namespace tabulon {

namespace {

// Separates the column list from the values line in the built INSERT and UPDATE statements.
const std::string kCrLf = "\r\n";

// The bytes SQLite accepts inside a parameter name.
inline bool IsParamByte(unsigned char c) {
  // Bytes of 0x80 and above count as name bytes, so every byte of a UTF-8 character passes whole.
  // ReplacePlaceholder also uses this test to find where a placeholder ends.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// Case-insensitive match, via SameText.
bool Contains(const std::vector<std::string>& list, const std::string& name) {
  for (const auto& s : list)
    if (SameText(s, name)) return true;
  return false;
}

// Comma with no space: "a,b,c".
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  return out;
}

// Each CR or LF becomes one space, so the length is kept: "a\r\nb" becomes "a  b".
void ReplaceLineBreaks(std::string& s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
}

// Empty text and any sign give false.
bool IsAllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An SQL numeric literal: optional sign, digits with an optional point (or a
// point and digits), optional exponent.
bool IsNumericLiteral(std::string_view s) {
  // Traces: "-1.5e3", ".5" and "1." pass; "e5" fails (no digits before the exponent), "1e" and
  // "1e+" fail (no exponent digits), "1.5x" fails (text left over).
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!(i < n && s[i] >= '0' && s[i] <= '9')) return false;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  }
  return i == n;
}

// False for a text of digits (with a sign) beyond the 64-bit range; true for
// anything else.
bool FitsInt64(std::string_view s) {
  // Only a pure digit text, optionally signed, is range-checked; "12a" or "" gives true and is
  // left to other checks.
  std::string_view d = s;
  if (!d.empty() && (d[0] == '-' || d[0] == '+')) d.remove_prefix(1);
  if (d.empty()) return true;
  for (char c : d)
    if (c < '0' || c > '9') return true;
  // from_chars accepts '-' but not '+', so only the plus is stripped. "9223372036854775808" is out
  // of range and gives false; "-9223372036854775808" fits.
  if (s[0] == '+') s.remove_prefix(1);
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size();
}

// The formats whose SQLite rendering is the value itself (see IdentityDate).
bool IsIdentityDateFormat(std::string_view format) {
  // Compared exactly and case-sensitively with the field's format text.
  static const std::string_view formats[] = {
      "yyyy-mm-dd",           "yyyy-mm-dd hh24:mi",         "yyyy-mm-dd hh24:mi:ss",
      "yyyy-mm-dd hh24:mi:ss.f", "yyyy-mm-dd hh24:mi:ss.ff", "yyyy-mm-dd hh24:mi:ss.fff",
      "yyyy-mm-dd hh24:mi:ss.ffffff", "yyyy-mm-dd hh24:mi:ss.fffffff", "yyyy-mm-dd hh24:mi:ss.fffffffff",
      "hh24:mi:ss"};
  for (auto f : formats)
    if (format == f) return true;
  return false;
}

// Already in the stored form: "yyyy-mm-dd", optionally " hh:mm", ":ss" and a
// fraction, or "hh:mm:ss"; every part with its two digits. Such a value reads
// the same before and after the parser's rebuilding.
// `calendar`: the date is one the calendar has and the time one the clock shows;
// otherwise the shape alone counts.
bool IsPlainDateText(std::string_view v, bool calendar = true) {
  // number() trusts that digits() already checked the same range.
  auto digits = [&](size_t at, size_t n) {
    if (at + n > v.size()) return false;
    for (size_t k = at; k < at + n; ++k)
      if (v[k] < '0' || v[k] > '9') return false;
    return true;
  };
  auto number = [&](size_t at, size_t n) {
    int x = 0;
    for (size_t k = at; k < at + n; ++k) x = x * 10 + (v[k] - '0');
    return x;
  };
  size_t i = 0;
  if (digits(0, 4) && v.size() >= 10 && v[4] == '-' && digits(5, 2) && v[7] == '-' && digits(8, 2)) {
    if (calendar) {
      const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
      static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      // Gregorian leap rule: 2024-02-29 passes, 2023-02-29 and 1900-02-29 fail, 2000-02-29 passes.
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      if (month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    }
    i = 10;
    if (i == v.size()) return true;
    if (v[i] != ' ') return false;
    ++i;
  }
  // With no date part, i stays 0, so a bare "12:30" also passes, not only "hh:mm:ss".
  if (!(digits(i, 2) && i + 5 <= v.size() && v[i + 2] == ':' && digits(i + 3, 2))) return false;
  // With calendar, "24:00" or "12:60" is rejected; with calendar false, only the shape counts and
  // both pass.
  if (calendar && (number(i, 2) > 23 || number(i + 3, 2) > 59)) return false;
  i += 5;
  if (i == v.size()) return true;
  if (!(v[i] == ':' && digits(i + 1, 2))) return false;
  if (calendar && number(i + 1, 2) > 59) return false;
  i += 3;
  if (i == v.size()) return true;
  // A fraction needs at least one digit, with no upper limit: "…:05." fails, "…:05.123456789"
  // passes.
  if (v[i] != '.' || i + 1 == v.size()) return false;
  return digits(i + 1, v.size() - i - 1);
}

}  // namespace

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

// ---------------------------------------------------------------- structure

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
  // Dropping info_ makes the next index check run Prepare again against the new structure's
  // fields. The helper is made at once for the new DBType.
  tableStruct_ = tableStruct;
  helper_.reset();
  helperKind_.clear();
  info_.clear();
  if (tableStruct_) DBHelper();
}

TDBHelper& TSqlCreator::DBHelper() const {
  // No structure or an empty DBType means "Sqlite". The helper is rebuilt lazily whenever the kind
  // differs from the cached one; const_cast lets a const accessor fill the cache.
  std::string kind = tableStruct_ && !tableStruct_->DBType.empty() ? tableStruct_->DBType : "Sqlite";
  if (!helper_ || kind != helperKind_) {
    auto* self = const_cast<TSqlCreator*>(this);
    self->helper_ = CreateRoleObject<TDBHelper>(kind, "DBHelper");
    self->helperKind_ = kind;
  }
  return *helper_;
}

const std::vector<std::string>& TSqlCreator::Fields() const {
  // A static empty list lets callers hold a reference even when no structure is set.
  static const std::vector<std::string> none;
  return tableStruct_ ? tableStruct_->FieldNames : none;
}

int TSqlCreator::FieldCount() const { return static_cast<int>(Fields().size()); }

const std::string& TSqlCreator::FieldName(int fieldIndex) const {
  CheckIndex(fieldIndex);
  return Fields()[static_cast<size_t>(fieldIndex)];
}

// An index out of range throws EError. After that, a field list whose size differs from info_
// triggers Prepare, so per-field info is built on first use.
void TSqlCreator::CheckIndexSlow(int fieldIndex) const {
  if (fieldIndex < 0 || fieldIndex >= FieldCount())
    throw EError("TSqlCreator: field index " + std::to_string(fieldIndex) + " out of range");
  if (info_.size() != Fields().size()) const_cast<TSqlCreator*>(this)->Prepare();
}

int TSqlCreator::IndexOf(const std::string& fieldName) const {
  // An exact match wins over a case-insensitive one, so with fields "Name" and "NAME" each name
  // finds its own index.
  const auto& fields = Fields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == fieldName) return static_cast<int>(i);
  for (size_t i = 0; i < fields.size(); ++i)
    if (SameText(fields[i], fieldName)) return static_cast<int>(i);
  return -1;
}

// Exact key first, then a linear case-insensitive scan; ftUnknown without a structure or a match.
TFieldType TSqlCreator::TypeOf(const std::string& fieldName) const {
  if (!tableStruct_) return ftUnknown;
  const auto& types = tableStruct_->FieldTypes;
  auto it = types.find(fieldName);
  if (it != types.end()) return it->second;
  // Mapping names typed in another case than the table's own.
  for (const auto& [name, type] : types)
    if (SameText(name, fieldName)) return type;
  return ftUnknown;
}

bool TSqlCreator::IsPostgres() const {
  // True for any DBType containing "postgres" in any case.
  return tableStruct_ && AsciiLower(tableStruct_->DBType).find("postgres") != std::string::npos;
}

TDateFormatParser& TSqlCreator::DateParser() const {
  if (!tableStruct_) throw EError("TSqlCreator: no table structure is set.");
  return tableStruct_->DateParser();
}

// ---------------------------------------------------------------- Prepare

std::vector<std::string> TSqlCreator::MakeParamNames(const std::vector<std::string>& fieldNames) {
  // Trace for "Order Date/2": text before '/' is "Order Date", the space becomes '_', giving
  // "p_Order_Date_0". A duplicate (compared case-insensitively) is 14 characters long, so counter
  // stays 1, giving "p_Order_Date_0_001". A long name is cut to 28 characters plus "_0", i.e. 30.
  // Its clash becomes the first 26 characters plus "_001". The next clash finds "_001" after
  // character 26 and makes "_002".
  std::vector<std::string> names;
  names.reserve(fieldNames.size());
  auto taken = [&](const std::string& n) {
    for (const auto& s : names)
      if (SameText(s, n)) return true;
    return false;
  };
  for (const auto& field : fieldNames) {
    std::string s;
    s.reserve(field.size());
    for (char ch : field) {
      unsigned char c = static_cast<unsigned char>(ch);
      // CR and LF are dropped, and '/' ends the name; every other non-name byte becomes '_'.
      if (c == '\r' || c == '\n') continue;
      if (c == '/') break;
      s += IsParamByte(c) ? ch : '_';
    }
    std::string name = Utf8Left("p_" + s, 28) + "_0";
    while (taken(name)) {
      int counter = 1;
      if (Utf8Length(name) > 26) {
        std::string rest = name.substr(Utf8Offset(name, 26));
        // The length limit keeps the stoi argument within int range.
        if (rest.size() > 1 && rest[0] == '_' && IsAllDigits(std::string_view(rest).substr(1)) && rest.size() < 10)
          counter = std::stoi(rest.substr(1)) + 1;
      }
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_%03d", counter);
      name = Utf8Left(name, 26) + suffix;
    }
    names.push_back(std::move(name));
  }
  return names;
}

// Two paths. Without FieldTypes, a date field is any field with a date-format entry. Number fields
// come from KnownNumberFields when set, else from the structure; LobFields stays empty. With
// FieldTypes, each field is sorted by its type, and HasBinaryLob notes a binary large-object type.
void TSqlCreator::Classify() {
  DateFields.clear();
  NumberFields.clear();
  LobFields.clear();
  HasBinaryLob = false;
  const auto& fields = Fields();
  if (!tableStruct_) return;
  if (tableStruct_->FieldTypes.empty()) {
    for (const auto& f : fields)
      if (tableStruct_->DateFormats.HasName(f)) DateFields.push_back(f);
    NumberFields = KnownNumberFields.empty() ? tableStruct_->NumberFields : KnownNumberFields;
    return;
  }
  for (const auto& f : fields) {
    TFieldType t = TypeOf(f);
    if (IsDateFieldType(t)) {
      DateFields.push_back(f);
    } else if (IsNumberFieldType(t)) {
      NumberFields.push_back(f);
    } else if (IsLobFieldType(t)) {
      LobFields.push_back(f);
      if (IsBinaryLobType(t)) HasBinaryLob = true;
    }
  }
}

// Order matters: ParamNames must exist before DateExpression reads them, and Classify before the
// kinds are set. info_.assign resets every field's kept-date counts and number notation, so
// Prepare discards what earlier values taught.
void TSqlCreator::Prepare() {
  const auto& fields = Fields();
  ParamNames = MakeParamNames(fields);
  Classify();
  info_.assign(fields.size(), TFieldInfo());
  for (size_t i = 0; i < fields.size(); ++i) {
    TFieldInfo& f = info_[i];
    const std::string& name = fields[i];
    f.Type = TypeOf(name);
    // Date wins over number, and number over large object, when a name sits in several lists.
    if (Contains(DateFields, name))
      f.Kind = TKind::Date;
    else if (Contains(NumberFields, name))
      f.Kind = TKind::Number;
    else if (Contains(LobFields, name))
      f.Kind = TKind::Lob;
    if (tableStruct_) {
      int n = tableStruct_->NullTexts.IndexOfName(name);
      if (n >= 0) f.NullText = tableStruct_->NullTexts.ValueFromIndex(static_cast<size_t>(n));
      f.DateFormat = tableStruct_->DateFormats.Value(name);
    }
    // Only with the SQLite date parser and a format from the identity list; FormatDateAhead can
    // then pass an already-plain value through without parsing it.
    f.IdentityDate = f.Kind == TKind::Date && tableStruct_ &&
                     dynamic_cast<TSqliteDateFormatParser*>(&tableStruct_->DateParser()) &&
                     IsIdentityDateFormat(f.DateFormat);
  }
  ValueExpressions.clear();
  TDBHelper& helper = DBHelper();
  // ValueExpressions runs parallel to ParamNames and Fields(); GetUpdateSql indexes it with
  // .at(i).
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string dbType = GetDBType(static_cast<int>(i));
    switch (info_[i].Kind) {
      case TKind::Lob: ValueExpressions.push_back(helper.GetLobParamExpression(ParamNames[i], dbType)); break;
      case TKind::Date: ValueExpressions.push_back(DateExpression(static_cast<int>(i))); break;
      default: ValueExpressions.push_back(helper.GetParamExpression(ParamNames[i], dbType)); break;
    }
  }
}

// Used when the helper needs a conversion function and a format was chosen. A format containing
// "ParamName" is a template, and each occurrence becomes ":param":
// "to_date(ParamName,'DD.MM.YYYY')" gives "to_date(:p_D_0,'DD.MM.YYYY')". Otherwise the helper's
// function wraps the parameter and the format. Without a format, or with "auto detect", a plain
// parameter expression is used.
std::string TSqlCreator::DateExpression(int fieldIndex) const {
  size_t i = static_cast<size_t>(fieldIndex);
  const std::string& param = ParamNames[i];
  TDBHelper& helper = DBHelper();
  const std::string& format = info_[i].DateFormat;
  if (helper.NeedStringToDateFunction() && !format.empty() && !SameText(format, "auto detect")) {
    size_t p = format.find("ParamName");
    if (p != std::string::npos) {
      std::string out = format;
      while ((p = out.find("ParamName")) != std::string::npos) out.replace(p, 9, ":" + param);
      return out;
    }
    return helper.GetStringToDateFunction(info_[i].Type) + "(:" + param + ",'" + format + "')";
  }
  return helper.GetParamExpression(param, GetDBType(fieldIndex));
}

// ---------------------------------------------------------------- statements

std::string TSqlCreator::BuildStatement() {
  // Prepare runs each time, so the statement always matches the current fields. LoadType is
  // trimmed and lowercased; anything but "update" or "upsert", including empty, gives an INSERT.
  Prepare();
  std::string mode = tableStruct_ ? AsciiLower(Trim(tableStruct_->LoadType)) : std::string();
  if (mode == "update") return GetUpdateSql();
  if (mode == "upsert") return GetUpsertSql();
  return GetInsertSql();
}

std::string TSqlCreator::GetQualifiedTableName() const {
  return tableStruct_ ? DBHelper().GetQualifiedName(tableStruct_->SchemaName, tableStruct_->TableName)
                      : DBHelper().GetQualifiedName("", "");
}

std::string TSqlCreator::QuoteField(const std::string& name) const { return DBHelper().QuoteName(name); }

// Fields a and b give: insert into T (qa,qb) CR LF "  values (ea,eb) ", where each q is the
// helper's quoting and each e the field's value expression.
std::string TSqlCreator::GetInsertSql() const {
  std::vector<std::string> names;
  for (const auto& f : Fields()) names.push_back(QuoteField(f));
  return "insert into " + GetQualifiedTableName() + " (" + Join(names) + ") " + kCrLf + "  values (" +
         Join(ValueExpressions) + ") ";
}

// Uses raw field names as parameters, not ParamNames, and plain ":name" without value expressions.
std::string TSqlCreator::GetInsertByFieldNameSql() const {
  std::vector<std::string> names, values;
  for (const auto& f : Fields()) {
    names.push_back(QuoteField(f));
    values.push_back(":" + f);
  }
  return "insert into " + GetQualifiedTableName() + " (" + Join(names) + ") " + kCrLf + "  values (" +
         Join(values) + ") ";
}

// The key is trimmed and matched case-insensitively. It is left out of SET and used in WHERE with
// its own expression. Fields id,name with key "ID" give: update T set qname=ename CR LF where
// qid=eid. An empty or unknown key throws EError.
std::string TSqlCreator::GetUpdateSql() const {
  const auto& fields = Fields();
  std::string key = tableStruct_ ? Trim(tableStruct_->UpdateKey) : std::string();
  int keyIndex = -1;
  for (size_t i = 0; i < fields.size() && keyIndex < 0; ++i)
    if (SameText(fields[i], key)) keyIndex = static_cast<int>(i);
  if (keyIndex < 0)
    throw EError("TSqlCreator.GetUpdateSql, UpdateKey: " + key + " is not one of the written fields.");
  std::vector<std::string> sets;
  for (size_t i = 0; i < fields.size(); ++i)
    if (static_cast<int>(i) != keyIndex) sets.push_back(QuoteField(fields[i]) + "=" + ValueExpressions.at(i));
  size_t k = static_cast<size_t>(keyIndex);
  return "update " + GetQualifiedTableName() + " set " + Join(sets) + kCrLf + "where " + QuoteField(fields[k]) +
         "=" + ValueExpressions.at(k) + " ";
}

std::string TSqlCreator::GetUpsertSql() const {
  std::string schema = tableStruct_ ? tableStruct_->SchemaName : std::string();
  std::string table = tableStruct_ ? tableStruct_->TableName : std::string();
  std::string key = tableStruct_ ? tableStruct_->UpdateKey : std::string();
  return DBHelper().GetUpsertSql(schema, table, ValueExpressions, Fields(), key);
}

std::string TSqlCreator::GetTruncateSql() const { return "truncate table " + GetQualifiedTableName(); }

std::string TSqlCreator::GetDeleteSql() const { return "delete from " + GetQualifiedTableName(); }

// ---------------------------------------------------------------- values

bool TSqlCreator::IsNullValue(const std::string& fieldName, const std::string& value) const {
  // Looks the name up on each call; the value is compared case-insensitively with the field's null
  // text.
  if (!tableStruct_) return false;
  int n = tableStruct_->NullTexts.IndexOfName(fieldName);
  return n >= 0 && SameText(value, tableStruct_->NullTexts.ValueFromIndex(static_cast<size_t>(n)));
}

// Uses the null text cached by Prepare; a field without one never reads as null.
bool TSqlCreator::IsNullValueAt(int fieldIndex, std::string_view value) const {
  CheckIndex(fieldIndex);
  const auto& nullText = info_[static_cast<size_t>(fieldIndex)].NullText;
  return nullText && SameText(value, *nullText);
}

// Most cases compare exactly, so callers pass trimmed, lowercased text, as ApplyValue does; only
// "N/A" and "null" use SameText.
bool TSqlCreator::IsNullDate(std::string_view value) {
  // By length first: this runs for every date value of an import.
  switch (value.size()) {
    case 0: return true;
    case 1: return value == "-";
    case 2: return value == "--";
    case 3: return SameText(value, "N/A");
    case 4: return SameText(value, "null");
    case 10: return value == "1899-12-31" || value == "1900-01-01" || value == "00-00-0000";
    case 13: return value == "0/0/0 0:0:0.0";
    case 19: return value == "1899-12-31 00:00:00" || value == "1900-01-01 00:00:00";
    case 21: return value == "0000-00-00 00:00:00.0";
    default: return false;
  }
}

// A known field goes through FormatDateAt and is counted. An unknown name uses its stored format
// directly, with "auto detect" read per record, and is not counted.
std::string TSqlCreator::FormatDate(const std::string& fieldName, const std::string& value) {
  int i = IndexOf(fieldName);
  if (i >= 0) return FormatDateAt(i, value);
  std::string format = tableStruct_ ? tableStruct_->DateFormats.Value(fieldName) : std::string();
  if (SameText(format, "auto detect")) format = std::string(kDetectPerRecord);
  return DateParser().ParseValue(value, format);
}

std::string TSqlCreator::FormatDateAt(int fieldIndex, std::string_view value) {
  std::string out;
  FormatDateAt(fieldIndex, value, out);
  return out;
}

// Converts, then counts the value when it was kept as written.
void TSqlCreator::FormatDateAt(int fieldIndex, std::string_view value, std::string& out) {
  if (FormatDateAhead(fieldIndex, value, out)) CountKeptDate(fieldIndex, out);
}

// Returns true only when out is the value kept as written. It reads info_ and the parser but
// changes no count, so it can run ahead of counting. Traces: identity format with "2021-03-04"
// gives itself, false. "dd/mm/yyyy" with "04/03/2021" gives "2021-03-04", false. "30/02/2021"
// parses to the shape of a date that is not one, is kept trimmed, true. Unreadable text comes back
// unchanged, true via IsKeptAsWritten.
bool TSqlCreator::FormatDateAhead(int fieldIndex, std::string_view value, std::string& out) {
  CheckIndex(fieldIndex);
  const TFieldInfo& f = info_[static_cast<size_t>(fieldIndex)];
  if (f.IdentityDate && IsPlainDateText(value)) {
    out.assign(value);
    return false;
  }
  // A format still "auto detect" here had no sample to decide from: each value
  // is then read in its own layout rather than stored as written.
  if (SameText(f.DateFormat, "auto detect"))
    out = DateParser().ParseValue(value, kDetectPerRecord);
  else
    out = DateParser().ParseValue(value, f.DateFormat);
  if (out.empty() || IsPlainDateText(out)) return false;
  // A value of the layout's shape that is no real date (2021-02-30, 30/02/2021):
  // kept as written and said, as a value that fits no layout is, whatever the layout.
  if (IsPlainDateText(out, false)) {
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= 32) value.remove_prefix(1);
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32) value.remove_suffix(1);
    out.assign(value);
    return true;
  }
  return IsKeptAsWritten(value, out);
}

// A result that is no ISO date or time and is the value itself: nothing read it.
bool TSqlCreator::IsKeptAsWritten(std::string_view value, const std::string& out) {
  while (!value.empty() && static_cast<unsigned char>(value.front()) <= 32) value.remove_prefix(1);
  while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32) value.remove_suffix(1);
  // Only the result's equality with the trimmed value is checked.
  return out == value;
}

void TSqlCreator::CountKeptDate(int fieldIndex, const std::string& out) {
  CheckIndex(fieldIndex);
  TFieldInfo& f = info_[static_cast<size_t>(fieldIndex)];
  // The first kept value becomes the field's example. The index goes on recordKept_ so
  // ForgetRecordDates can undo this record's counts.
  if (f.KeptDates++ == 0) f.FirstKeptDate = out;
  recordKept_.push_back(static_cast<size_t>(fieldIndex));
}

// Undoes every count added since recordKept_ was last cleared, then clears it.
void TSqlCreator::ForgetRecordDates() {
  for (size_t i : recordKept_) {
    // One value per field and record: a count that drops to 0 had its first example here.
    if (i < info_.size() && info_[i].KeptDates > 0 && --info_[i].KeptDates == 0) info_[i].FirstKeptDate.clear();
  }
  recordKept_.clear();
}

std::vector<TKeptDates> TSqlCreator::DatesKeptAsWritten() const {
  std::vector<TKeptDates> kept;
  const auto& fields = Fields();
  // One entry per field with a count above 0, in field order.
  for (size_t i = 0; i < info_.size() && i < fields.size(); ++i)
    if (info_[i].KeptDates > 0) kept.push_back({fields[i], info_[i].KeptDates, info_[i].FirstKeptDate});
  return kept;
}

void TSqlCreator::ForgetDatesKeptAsWritten() {
  recordKept_.clear();
  for (auto& f : info_) {
    f.KeptDates = 0;
    f.FirstKeptDate.clear();
  }
}

TDateTime TSqlCreator::ParseDate(int fieldIndex, const std::string& value) {
  CheckIndex(fieldIndex);
  std::string& format = info_[static_cast<size_t>(fieldIndex)].DateFormat;
  // An empty or "auto detect" format is replaced, in info_, by what this value shows. The first
  // value parsed thus fixes the format for later values and for FormatDateAhead.
  if (format.empty() || SameText(format, "auto detect")) format = DateParser().DetectFormat(value);
  return DateParser().ParseDateTime(value, format);
}

// A value showing its own notation, like "1.234,5", is read in it. An ambiguous one, like "1,234",
// takes the column's notation, else the machine's. The first call logs the chosen notation. A
// later shown notation that differs from the logged one is logged once. The column's notation is
// set by the first value that shows one.
std::string TSqlCreator::ParseNumber(int fieldIndex, std::string_view value, std::string_view target) {
  CheckIndex(fieldIndex);
  TFieldInfo& f = info_[static_cast<size_t>(fieldIndex)];
  // Each value is read in the notation it shows; only a value that reads either
  // way ("1,234") takes the column's, which its first value that shows one decides.
  TNumberNotation own = numberParser_.Notation(value);
  TNumberFormat format = own.Format;
  if (format == TNumberFormat::nfUndefined)
    format = f.NumberFormat != TNumberFormat::nfUndefined ? f.NumberFormat : numberParser_.MachineFormat();
  TLogger& log = TLog::Global();
  if (!f.NumberLogged) {
    f.NumberLogged = true;
    f.LoggedNumberFormat = format;
    log.Debug("In TSqlCreator.ParseNumber, " + Fields()[static_cast<size_t>(fieldIndex)] + " => " +
              NumberFormatName(format));
  } else if (own.Shown && own.Format != f.LoggedNumberFormat && !f.OtherNumberLogged) {
    f.OtherNumberLogged = true;
    log.Debug("In TSqlCreator.ParseNumber, " + Fields()[static_cast<size_t>(fieldIndex)] + ": '" +
              std::string(value) + "' is written in " + NumberFormatName(own.Format) + " and read so");
  }
  if (own.Shown && f.NumberFormat == TNumberFormat::nfUndefined) f.NumberFormat = own.Format;
  // Plain numbers on a machine with the point as decimal separator come out of
  // the parser as they went in.
  if (format == TNumberFormat::nfNormal && !value.empty() && numberParser_.DecimalSeparator() == "." &&
      value.back() != '-') {
    bool plain = true;
    for (char c : value)
      if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
        plain = false;
        break;
      }
    if (plain) return std::string(value);
  }
  return numberParser_.Normalize(value, format, target);
}

// Says whether a value can be used as written, skipping ParseNumber, only after ParseNumber has
// logged once on a "." machine. Digits alone give true. "12.5" or "1234.567" shows a decimal
// point: true when the logged notation was nfNormal or another one was already logged, and sets
// the column to nfNormal if unset. "12.345" is ambiguous, so the column's or machine's notation
// decides; "0.345" is not. "1,5" and "1e3" give false.
bool TSqlCreator::NumberAsWritten(int fieldIndex, std::string_view value) {
  CheckIndex(fieldIndex);
  TFieldInfo& f = info_[static_cast<size_t>(fieldIndex)];
  if (!f.NumberLogged || numberParser_.DecimalSeparator() != ".") return false;
  size_t i = 0;
  const size_t n = value.size();
  if (i < n && (value[i] == '-' || value[i] == '+')) ++i;
  const size_t head = i;
  while (i < n && value[i] >= '0' && value[i] <= '9') ++i;
  const size_t headDigits = i - head;
  if (headDigits == 0) return false;
  if (i == n) return true;  // digits alone show no notation and read the same in every one
  if (value[i] != '.') return false;
  const size_t tail = ++i;
  while (i < n && value[i] >= '0' && value[i] <= '9') ++i;
  const size_t tailDigits = i - tail;
  if (i != n || tailDigits == 0) return false;
  using enum TNumberFormat;
  if (tailDigits != 3 || headDigits > 3 || value.substr(head, headDigits) == "0") {
    // The value shows the decimal point: Notation's nfNormal, Shown.
    if (f.LoggedNumberFormat != nfNormal && !f.OtherNumberLogged) return false;  // ParseNumber logs it
    if (f.NumberFormat == nfUndefined) f.NumberFormat = nfNormal;
    return true;
  }
  // "12.345" reads either way: the column's notation, else the machine's, decides.
  TNumberFormat format = f.NumberFormat != nfUndefined ? f.NumberFormat : numberParser_.MachineFormat();
  return format == nfNormal;
}

TFieldType TSqlCreator::GetFieldType(int fieldIndex) const {
  CheckIndex(fieldIndex);
  return info_[static_cast<size_t>(fieldIndex)].Type;
}

const std::string& TSqlCreator::GetParamName(int fieldIndex) const {
  CheckIndex(fieldIndex);
  return ParamNames[static_cast<size_t>(fieldIndex)];
}

// Out-of-range indexes give an empty string rather than throwing, and no Prepare is needed.
std::string TSqlCreator::GetDBType(int fieldIndex) const {
  const auto& fields = Fields();
  if (!tableStruct_ || fieldIndex < 0 || static_cast<size_t>(fieldIndex) >= fields.size()) return std::string();
  return tableStruct_->FieldDBTypes.Value(fields[static_cast<size_t>(fieldIndex)]);
}

std::optional<bool> TSqlCreator::BooleanOfText(std::string_view text) {
  // Fast path for the two commonest texts.
  if (text.size() == 1 && (text[0] == '0' || text[0] == '1')) return text[0] == '1';
  std::string t = AsciiLower(Trim(text));
  static const char* const yes[] = {"true", "t", "yes", "y", "on", "\xE6\x98\xAF"};
  static const char* const no[] = {"false", "f", "no", "n", "off", "\xE5\x90\xA6"};
  for (const char* w : yes)
    if (t == w) return true;
  for (const char* w : no)
    if (t == w) return false;
  // Last, a plain decimal number: "+2.5" gives true, "0.0" and "-0" false. The fixed format makes
  // "1e3" leave text over, so it gives nullopt, as does empty text. The '+' is stripped because
  // from_chars rejects it.
  std::string_view s = t;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::fixed);
  if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return d != 0;
  return std::nullopt;
}

// Puts one field's literal in place of its placeholder in a statement. The field's null text
// becomes "null" first. Date: line breaks become spaces, and the trimmed lowercase text is checked
// for null dates. A real date is converted, counted if kept, and quoted. The helper's own date
// null text goes in unquoted.
std::string TSqlCreator::ApplyValue(const std::string& sql, int fieldIndex, const std::string& value) {
  CheckIndex(fieldIndex);
  const size_t i = static_cast<size_t>(fieldIndex);
  const TFieldInfo& f = info_[i];
  std::string placeholder = ":" + ParamNames[i];
  const bool isNullText = IsNullValueAt(fieldIndex, value);
  std::string v = isNullText ? std::string("null") : value;
  std::string literal;
  TDBHelper& helper = DBHelper();

  if (f.Kind == TKind::Date) {
    ReplaceLineBreaks(v);
    std::string r = AsciiLower(Trim(v));
    if (IsNullDate(r)) {
      literal = "null";
      // Where a kind wraps the placeholder in a conversion function, the whole
      // expression gives way to null.
      const std::string& expression = ValueExpressions.at(i);
      // Each occurrence of the whole expression, e.g. to_date(:p,'…'), becomes null, then any bare
      // placeholder left.
      if (expression != placeholder) {
        std::string out = sql;
        size_t p;
        while ((p = out.find(expression)) != std::string::npos) out.replace(p, expression.size(), literal);
        return ReplacePlaceholder(out, placeholder, literal);
      }
    } else if (r != helper.GetDateNullText()) {
      // Escaped after conversion: the parser rebuilds values from their parts,
      // and one it cannot read comes back unchanged.
      literal = QuotedText(FormatDateAt(fieldIndex, v));
    } else {
      literal = r;
    }
  } else if (f.Type == ftBoolean) {
    std::string t = Trim(value);
    if (t.empty() || isNullText) {
      literal = "null";
    } else {
      std::string_view digits = t;
      if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
      std::optional<bool> b = BooleanOfText(t);
      if (IsAllDigits(digits) && !IsPostgres()) {
        long long n = 0;
        auto [end, ec] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), t.data() + t.size(), n);
        if (ec != std::errc() || end != t.data() + t.size())
          throw EConvertError("'" + value + "' is not a valid integer value");
        literal = std::to_string(n);
      } else if (b) {
        literal = IsPostgres() ? (*b ? "True" : "False") : (*b ? "1" : "0");
      } else {
        throw EConvertError("'" + value + "' is not a valid boolean value");
      }
    }
  } else if (f.Kind == TKind::Number) {
    ReplaceLineBreaks(v);
    std::string r = AsciiLower(Trim(v));
    // r is non-empty here since it holds '('. A text wholly in parentheses, "(12)", is left for
    // the parser. Otherwise v becomes the lowercase text between the first '(' and the next ')':
    // "EUR (12.5)" gives "12.5".
    size_t open = r.find('(');
    // Wholly in parentheses is an accounting negative, which the parser reads.
    if (open != std::string::npos && !(open == 0 && r.back() == ')')) {
      size_t close = r.find(')', open + 1);
      v = r.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    // The null words are checked on the whole trimmed text, before any parenthesised part is
    // taken.
    if (r == "null" || r == "n/a" || r == "na" || r == "nan" || r.empty() || r == "-" || r == "--") {
      literal = "null";
    } else {
      literal = ParseNumber(fieldIndex, v, "SQL");
      // Whatever is not a number must never reach the statement as SQL.
      if (!IsNumericLiteral(literal))
        throw EConvertError("'" + Trim(v) + "' is not a valid " +
                            (IsIntegerBindType(f.Type) ? "integer value" : "floating point value"));
      if ((IsIntegerBindType(f.Type) || f.Type == ftLargeint) && !FitsInt64(literal))
        throw EConvertError("'" + Trim(value) + "' is out of range for an integer field");
    }
  } else if (v != "null") {
    literal = QuotedText(v);
  } else {
    literal = "null";
  }
  return ReplacePlaceholder(sql, placeholder, literal);
}

std::string TSqlCreator::QuotedText(const std::string& text) const {
  TDBHelper& helper = DBHelper();
  // The special path applies only to a SQLite helper kind, read from the cache the DBHelper call
  // just refreshed, and only to text holding CR or NUL. The two-character view is needed to search
  // for NUL.
  if (text.find_first_of(std::string_view("\r\0", 2)) == std::string::npos ||
      AsciiLower(helperKind_).find("sqlite") == std::string::npos)
    return "'" + helper.EscapeString(text) + "'";
  // A carriage return inside a quoted literal does not survive tools that read
  // SQL files line by line (the sqlite3 shell drops it before a line feed), and a
  // NUL ends the text for most of them: both are written as char() calls, or,
  // when there are many (a chain of || has a depth limit), the whole text as
  // hexadecimal bytes.
  size_t specials = 0;
  for (char c : text) specials += c == '\r' || c == '\0';
  // More than 50 such bytes: the whole text as hex, e.g. "A\r" gives CAST(X'410D' AS TEXT).
  if (specials > 50) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "CAST(X'";
    for (char c : text) {
      unsigned char u = static_cast<unsigned char>(c);
      hex += digits[u >> 4];
      hex += digits[u & 15];
    }
    return hex + "' AS TEXT)";
  }
  std::vector<std::string> pieces;
  size_t start = 0;
  // "a\rb" gives ('a'||char(13)||'b'); adjacent specials give (char(13)||char(0)) with no empty
  // quoted pieces.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\0') continue;
    if (i > start) pieces.push_back("'" + helper.EscapeString(text.substr(start, i - start)) + "'");
    if (i < text.size()) pieces.push_back(text[i] == '\r' ? "char(13)" : "char(0)");
    start = i + 1;
  }
  std::string out = "(";
  for (size_t i = 0; i < pieces.size(); ++i) out += (i ? "||" : "") + pieces[i];
  return out + ")";
}

// Replaces the placeholder only outside quotes, bracketed names and comments. The next byte must
// not be a name byte, so ":p_a_0" does not match inside ":p_a_0_001". A doubled quote, as in
// 'it''s', closes one run and opens the next, so both are copied whole. An unclosed quote or
// comment copies to the end.
std::string TSqlCreator::ReplacePlaceholder(const std::string& sql, std::string_view placeholder,
                                            std::string_view literal) {
  std::string out;
  out.reserve(sql.size() + literal.size());
  const size_t n = sql.size();
  size_t i = 0;
  auto copyQuoted = [&](char close) {
    size_t start = i++;
    while (i < n && sql[i] != close) ++i;
    if (i < n) ++i;
    out.append(sql, start, i - start);
  };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      copyQuoted(c);
    } else if (c == '[') {
      copyQuoted(']');
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      end = end == std::string::npos ? n : end;
      out.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      out.append(sql, i, end - i);
      i = end;
    } else if (!placeholder.empty() && sql.compare(i, placeholder.size(), placeholder) == 0 &&
               (i + placeholder.size() >= n || !IsParamByte(static_cast<unsigned char>(sql[i + placeholder.size()])))) {
      out.append(literal);
      i += placeholder.size();
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// ---------------------------------------------------------------- SQL-file writer

void TSqlCreator::ReadSample(const std::vector<std::vector<std::string>>& rows) {
  // The sample reader may rewrite DateFormats, so formats the user chose are saved first and put
  // back after. Date fields are then rebuilt from the format entries. info_ is not rebuilt here;
  // it takes the formats at the next Prepare.
  if (!tableStruct_) return;
  // Formats chosen by the user win over what the sample suggests.
  std::vector<std::pair<std::string, std::string>> chosen;
  const TNameValueList& formats = tableStruct_->DateFormats;
  for (size_t i = 0; i < formats.Count(); ++i) {
    std::string value = formats.ValueFromIndex(i);
    if (!value.empty() && !SameText(value, "auto detect")) chosen.emplace_back(formats.Name(i), value);
  }
  tableStruct_->ReadSourceSampleForToFile(rows);
  for (const auto& [name, value] : chosen) tableStruct_->DateFormats.Put(name, value);
  DateFields.clear();
  for (const auto& f : Fields())
    if (tableStruct_->DateFormats.HasName(f)) DateFields.push_back(f);
}

// Classify uses this list only when the structure has no FieldTypes.
void TSqlCreator::SetKnownNumberFields(const std::map<std::string, TFieldType>& fieldTypes) {
  KnownNumberFields.clear();
  for (const auto& [name, type] : fieldTypes)
    if (IsNumberFieldType(type)) KnownNumberFields.push_back(name);
}

}  // namespace tabulon
