// Proposals for a table made from a text source: a field type per column with
// the reason in words, and whether a first line names the columns.
//
// Read this first: a proposal must never make the import refuse a row. So a
// column is proposed a number type only when every value reads as a number
// through the same notation rules the import's number fields use
// (TNumberColumnReader below: decimal comma, grouping, parentheses, a trailing
// minus, each value in the notation it shows and the rest in the column's),
// INTEGER only when every value is then a whole number in 64 bits, a date type
// only when one date layout matches every value; everything else is text, which
// stores any value as written. Leading zeros ("007", postal codes) keep a column
// text, since a number would lose them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/FieldType.h"
#include "values/DateFormatParser.h"
#include "values/NumberFormatParser.h"

namespace tabulon {

// One column's proposal.
struct TColumnProposal {
  TFieldType Type = ftString;
  std::string DateFormat;  // the layout every value matched (date types only)
  std::string Reason;      // why, for the designer's tooltip
};

// Reads the values of one number column in order, as the import does: a value
// that shows its notation is read in it, one that reads either way ("1,234") in
// the notation the column's first showing value decided (before that the
// machine's). Only plain numbers count (digits, separators, sign, parentheses,
// exponent, a leading "$"); yes/no words and hexadecimal codes do not.
class TNumberColumnReader {
 public:
  enum class TResult { Null, NotNumber, Number };
  explicit TNumberColumnReader(const TNumberFormatParser& parser) : parser_(parser) {}
  // The value's plain form (point as decimal separator) goes to `plain`; `format`
  // tells the notation it was read in. Empty, "-", "--", "N/A", "null" and
  // "(null)" are NULL in number fields.
  TResult Read(std::string_view value, std::string& plain, TNumberFormat& format);

 private:
  const TNumberFormatParser& parser_;
  TNumberFormat column_ = TNumberFormat::nfUndefined;
};

// True for the texts every field type stores as NULL or skips when inferring.
bool IsNoValueText(std::string_view trimmed);
// A plain number text ("-12", "1.5", "2e3"): whole when it has no point and no
// exponent; `fits64` when whole and in the 64-bit range.
bool IsPlainNumberText(std::string_view plain, bool& whole, bool& fits64);

// Accumulates proposals value by value, so a whole file can be sampled without
// keeping its rows. Not shared between threads; several samplers may run at once.
class TFieldTypeSampler {
 public:
  // `placeWord` names positions in reasons: "line" for physical lines, "row" for
  // sample rows.
  explicit TFieldTypeSampler(std::string placeWord = "line");
  ~TFieldTypeSampler();

  // The value of `column` in the record at `place` (a line or row number).
  void AddValue(size_t column, std::string_view value, int64_t place);
  void AddRow(const std::vector<std::string>& row, int64_t place);
  // One proposal per column 0 .. columns-1 (ftString, "no values", for columns
  // never seen).
  std::vector<TColumnProposal> Proposals(size_t columns) const;

 private:
  struct TColumn;
  TColumn& Column(size_t column);
  std::string Where(std::string_view value, int64_t place) const;

  std::string placeWord_;
  TNumberFormatParser numbers_;
  std::vector<TColumn> columns_;
  std::string prepared_, plain_;
};

// Proposals for every column of sample rows (positions are 1-based row numbers).
std::vector<TColumnProposal> ProposeFieldTypes(const TSampleRows& rows, size_t columns);

// A value that reads as a number (leading zeros included) or matches a date layout.
bool IsNumberOrDateText(std::string_view value);

// Whether `first` (the first line's values) names the columns of `below` (the
// lines after it): all its values non-empty, distinct, none a number or a date,
// while some column below holds numbers or dates only; or, when every column
// below holds text, its values distinct and none of them occurring again in its
// column below. False without lines below.
bool ProposeHeader(const std::vector<std::string>& first, const TSampleRows& below);

}  // namespace tabulon
