// TSqlCreator: the SQL of one target table — INSERT, UPDATE and upsert
// statements with one named placeholder per target field, the statements that
// empty the table, and each field value rendered as an SQL literal for the
// strategies that send values inside the SQL text. It also decides, per field,
// whether a value is a date, a number, a large object or text, and converts
// numbers and dates in the format detected or configured for the field.
//
// Design note: placeholders are ":" + a parameter name made only of ASCII
// letters, digits, "_" and non-ASCII characters, so every header of a source
// file gives a valid SQLite parameter. In the literal form a placeholder is
// replaced only as a whole token outside quoted text, so one parameter name that
// begins another is never substituted into it, and a value already substituted
// (which is always a quoted string, a number or null) is never scanned again:
// what a source value holds can never become SQL.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FieldType.h"
#include "dbtarget/DataWriter.h"
#include "platform/CacheLine.h"
#include "values/DateTimeUtil.h"
#include "values/NumberFormatParser.h"

namespace tabulon {

class TDBHelper;
class TTableStruct;
class TDateFormatParser;

class TSqlCreator {
 public:
  TSqlCreator();
  virtual ~TSqlCreator();
  TSqlCreator(const TSqlCreator&) = delete;
  TSqlCreator& operator=(const TSqlCreator&) = delete;

  // --- the only virtual slot ---
  // Sql with every placeholder of field FieldIndex replaced by Value as an SQL
  // literal (see the .cpp for the rules). Raises the number and date parsers'
  // EConvertError for a value that is not a number or date of the field.
  virtual std::string ApplyValue(const std::string& sql, int fieldIndex, const std::string& value);

  // The structure (not owned) and the helper of its database kind (an empty kind
  // means SQLite, the one kind of this product).
  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return tableStruct_; }
  TDBHelper& DBHelper() const;

  // Builds ParamNames, classifies the fields, resets the per-field number
  // formats and builds ValueExpressions.
  void Prepare();
  // Prepare, then the statement of the write mode: Update, Upsert or INSERT.
  std::string BuildStatement();

  std::string GetInsertSql() const;
  std::string GetInsertByFieldNameSql() const;
  // Raises "TSqlCreator.GetUpdateSql, UpdateKey: <key> is not one of the written
  // fields." when the key is not a target field: an UPDATE without its WHERE
  // part would overwrite every row of the table.
  std::string GetUpdateSql() const;
  std::string GetUpsertSql() const;
  std::string GetTruncateSql() const;
  std::string GetDeleteSql() const;
  std::string GetQualifiedTableName() const;
  std::string QuoteField(const std::string& name) const;

  // The field's configured NULL text equals Value without regard to case.
  bool IsNullValue(const std::string& fieldName, const std::string& value) const;
  // The same by field index, from the settings taken by Prepare (the fast path).
  bool IsNullValueAt(int fieldIndex, std::string_view value) const;
  // "", "-", "--", "null", "N/A" (any case) and the zero dates of spreadsheets and
  // other databases.
  static bool IsNullDate(std::string_view value);
  // True for "true", "t", "yes", "y", "on" and a number other than 0; false for
  // "false", "f", "no", "n", "off" and 0 (words in any case, blanks around
  // ignored); none for any other text.
  static std::optional<bool> BooleanOfText(std::string_view text);

  // Value, read in the field's date format, as the target stores dates.
  std::string FormatDate(const std::string& fieldName, const std::string& value);
  std::string FormatDateAt(int fieldIndex, std::string_view value);
  // The same into `out` (its buffer is reused).
  void FormatDateAt(int fieldIndex, std::string_view value, std::string& out);
  // FormatDateAt for a thread converting ahead of the one writing: counts
  // nothing, answers whether the value fit no layout and is kept as written
  // (CountKeptDate counts it when it is bound). Leaves the counts below alone.
  bool FormatDateAhead(int fieldIndex, std::string_view value, std::string& out);
  void CountKeptDate(int fieldIndex, const std::string& out);
  // Date values FormatDateAt gave back as written because they fit no layout.
  std::vector<TKeptDates> DatesKeptAsWritten() const;
  void ForgetDatesKeptAsWritten();
  // A record begins; ForgetRecordDates takes its kept values off the counts again.
  void BeginRecordDates() {
    if (!recordKept_.empty()) recordKept_.clear();  // no store at every row (see recordKept_)
  }
  void ForgetRecordDates();
  // Value as a date and time; a field without a date format gets the format
  // detected from this value, kept for the rest of the run.
  TDateTime ParseDate(int fieldIndex, const std::string& value);
  // Value as a number text for Target "SQL" (plain form) or "DB" (the system's
  // number format). A value is read in the notation it shows; one that reads
  // either way ("1,234") in the column's, set by the first value of the run that
  // shows one (the machine's until then). The notation is logged once per field,
  // and once more when a value of another notation turns up.
  std::string ParseNumber(int fieldIndex, std::string_view value, std::string_view target);
  // True when ParseNumber(fieldIndex, value, "DB") would give the value back as it
  // is and log nothing: a plain decimal number ("-123", "90264.82") on a machine
  // with the point as decimal separator, after the field's first number. Does
  // what ParseNumber does to the field's notation then; false: ask ParseNumber.
  bool NumberAsWritten(int fieldIndex, std::string_view value);

  TFieldType GetFieldType(int fieldIndex) const;
  const std::string& GetParamName(int fieldIndex) const;
  std::string GetDBType(int fieldIndex) const;
  bool HasLobFields() const { return !LobFields.empty(); }
  int FieldCount() const;
  const TNumberFormatParser& NumberParser() const { return numberParser_; }
  const std::string& FieldName(int fieldIndex) const;

  // SQL-file writer only: date formats and number fields from sampled rows (a
  // date format the user chose for a field is kept), then the fields with a date
  // format are the date fields.
  void ReadSample(const std::vector<std::vector<std::string>>& rows);
  // SQL-file writer only: the names whose type is a number kind.
  void SetKnownNumberFields(const std::map<std::string, TFieldType>& fieldTypes);

  // The parameter names of field names in order: a character other than an
  // ASCII letter, digit or "_" (non-ASCII characters are kept) becomes "_", CR
  // and LF are dropped, and everything from a "/" on; then "p_" + the first 28
  // characters + "_0", with a counter for names already taken (case ignored).
  static std::vector<std::string> MakeParamNames(const std::vector<std::string>& fieldNames);
  // Sql with every placeholder token `placeholder` outside quoted text, brackets
  // and comments replaced by `literal`.
  static std::string ReplacePlaceholder(const std::string& sql, std::string_view placeholder,
                                        std::string_view literal);

  std::vector<std::string> ParamNames;
  std::vector<std::string> ValueExpressions;
  std::vector<std::string> DateFields;
  std::vector<std::string> NumberFields;
  std::vector<std::string> LobFields;
  bool HasBinaryLob = false;
  std::vector<std::string> KnownNumberFields;

 private:
  enum class TKind : unsigned char { Text, Date, Number, Lob };
  struct TFieldInfo {
    TFieldType Type = ftUnknown;
    TKind Kind = TKind::Text;
    std::optional<std::string> NullText;
    std::string DateFormat;
    // The notation of the column: its first value that showed one.
    TNumberFormat NumberFormat = TNumberFormat::nfUndefined;
    TNumberFormat LoggedNumberFormat = TNumberFormat::nfUndefined;
    bool NumberLogged = false;
    bool OtherNumberLogged = false;
    // SQLite's rendering of this format gives back every value unchanged that
    // holds no blanks but single inner spaces (ISO layouts): no parsing needed.
    bool IdentityDate = false;
    // Values that fit no date layout and go to the target as written.
    int64_t KeptDates = 0;
    std::string FirstKeptDate;
  };
  static bool IsKeptAsWritten(std::string_view value, const std::string& out);

  // Text as an SQL string literal; with SQLite, CR and NUL as char() calls.
  std::string QuotedText(const std::string& text) const;
  void Classify();
  std::string DateExpression(int fieldIndex) const;
  const std::vector<std::string>& Fields() const;
  int IndexOf(const std::string& fieldName) const;
  TFieldType TypeOf(const std::string& fieldName) const;
  void CheckIndex(int fieldIndex) const {
    if (fieldIndex < 0 || static_cast<size_t>(fieldIndex) >= info_.size()) CheckIndexSlow(fieldIndex);
  }
  void CheckIndexSlow(int fieldIndex) const;
  bool IsPostgres() const;
  TDateFormatParser& DateParser() const;

  TTableStruct* tableStruct_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  std::string helperKind_;
  TNumberFormatParser numberParser_;
  std::vector<TFieldInfo> info_;
  // Fields of the current record with a kept date: the writing thread's, while the
  // converting one reads the field settings above (see kCacheLine).
  alignas(kCacheLine) std::vector<size_t> recordKept_;
};

}  // namespace tabulon
