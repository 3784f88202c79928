// TDateFormatDetector: the table of 88 date and time layouts, each a format name
// and the regular expression that recognises it, and detection of one value's
// layout by trying the rows in table order (the first match wins).
//
// Rows 1 to 85 are built from their format names by one rule (BuildPattern), with
// three rows that depart from it; rows 86 to 88 recognise spreadsheet serials.
// Every capturing group of a pattern is one of the blocks below; the table keeps,
// per row, what each group means, so parsing never has to guess from group text
// (a two-digit fraction and a two-digit year share the text "(\d{2})").
// The patterns are compiled and JIT-compiled once per process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "values/Regex.h"

namespace tabulon {

// The pattern blocks: every capturing group of a table pattern is one of these.
inline constexpr std::string_view YEAR_4_REG = R"((\d{4}))";
inline constexpr std::string_view YEAR_2_REG = R"((\d{2}))";
inline constexpr std::string_view MONTH_D_REG = R"((1[0-2]|0?[0-9]))";
inline constexpr std::string_view MONTH_D_2_REG = R"((1[0-2]|0[0-9]))";
inline constexpr std::string_view MONTH_W_REG = R"(([^\d\s\-\\]*))";
inline constexpr std::string_view DAY_REG = R"(([1|2][0-9]|3[0-1]|0?[0-9]))";
inline constexpr std::string_view DAY_2_REG = R"(([1|2][0-9]|3[0-1]|0[0-9]))";
inline constexpr std::string_view HOUR_REG = R"((2[0-4]|1[0-9]|0?[0-9]))";
inline constexpr std::string_view MINUTE_REG = R"(([0-5]?[0-9]))";
inline constexpr std::string_view SECOND_REG = R"((0?[0-9]|[1-5][0-9]))";
inline constexpr std::string_view F3_REG = R"((\d{3}))";
inline constexpr std::string_view F6_REG = R"((\d{6}))";
inline constexpr std::string_view F7_REG = R"((\d{7}))";
inline constexpr std::string_view F9_REG = R"((\d{9}))";

// Names with a special meaning.
inline constexpr std::string_view kCannotDetect = "Cannot Detect";
inline constexpr std::string_view kAutoDetect = "Auto Detect";
inline constexpr std::string_view kDetectPerRecord = "detect per record";
inline constexpr std::string_view kISODate = "ISODate";
inline constexpr std::string_view kExcelTime = "Excel Time";
inline constexpr std::string_view kExcelDate = "Excel Date";
inline constexpr std::string_view kExcelDateTime = "Excel DateTime";

// What a capturing group of a table pattern holds.
enum class TDateGroup {
  dgYear4,      // YEAR_4_REG
  dgYear2,      // YEAR_2_REG as a year (read as 20yy)
  dgCentury,    // "(19|20)" of "yyyymmdd", followed by a YEAR_2_REG group
  dgMonth,      // MONTH_D_REG, MONTH_D_2_REG
  dgMonthWord,  // MONTH_W_REG
  dgDay,        // DAY_REG, DAY_2_REG
  dgHour,       // HOUR_REG (also the hour of a zone offset)
  dgMinute,     // MINUTE_REG (also the minute of a zone offset)
  dgSecond,     // SECOND_REG
  dgFraction,   // the digits of an f token, whatever their count
  dgOther,      // AM/PM marker, GMT, UTC, serial digits: not a component
};

struct TDateFormatRow {
  std::string FormatName;
  std::string Pattern;
  std::vector<TDateGroup> Groups;  // one per capturing group, in order
};

class TDateFormatDetector {
 public:
  // The table in detection order: 88 rows.
  static const std::vector<TDateFormatRow>& Rows();
  // The compiled pattern of row `index` (0-based).
  static const TRegex& RowRegex(size_t index);
  // The 0-based row of a format name, compared without regard to ASCII case; -1
  // when no row bears it.
  static int RowOf(std::string_view formatName);

  // The pattern a format name gives by the table's rule: anchored at both ends,
  // each token replaced by its block. Fills `groups` with the groups' meanings.
  // Raises EError for a name that is not made of known tokens.
  static std::string BuildPattern(std::string_view formatName, std::vector<TDateGroup>* groups = nullptr);

  // Trims the value, upper-cases it, removes enclosing double quotes, then
  // enclosing single quotes, and answers the format name of the first row whose
  // pattern matches, or "Cannot Detect". Invalid UTF-8 matches no row.
  std::string DetectFormat(std::string_view value) const;
  // The same, answering the 0-based row or -1.
  int DetectRow(std::string_view value) const;
  // The value as detection matches it (trimmed, upper-cased, enclosing double then
  // single quotes removed) into `prepared`; false when it is no valid UTF-8, which
  // matches no row.
  static bool PrepareValue(std::string_view value, std::string& prepared);
};

}  // namespace tabulon
