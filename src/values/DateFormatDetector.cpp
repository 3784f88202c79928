/*
 * Builds, once per process, the table of date and time layouts that detection walks. BuildPattern
 * turns each name in kLayoutNames into an anchored regular expression, LayoutRow adjusts a few of
 * these rows, and three spreadsheet serial rows are appended after them. The compiled regexes and
 * a lower-cased name index are kept alongside, index for index. Detection normalises a value with
 * PrepareValue and returns the first row whose regex matches, so a row's position decides between
 * layouts that would accept the same text.
 */
#include "values/DateFormatDetector.h"

#include <memory>
#include <unordered_map>

#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/NumberFormatParser.h"

namespace tabulon {

namespace {

// Rows 1 to 85, in detection order.
const char* const kLayoutNames[] = {
    "dd/mon/yyyy:hh24:mi:ss TZR",
    "mon dd yyyy hh:miAM",
    "mm/dd/yyyy",
    "yyyy.mm.dd",
    "dd/mm/yyyy",
    "dd.mm.yyyy",
    "dd-mm-yyyy",
    "dd mon yyyy",
    "mon dd, yyyy",
    "hh24:mi:ss",
    "mon dd yyyy hh:mi:ss:fffAM",
    "mm-dd-yyyy",
    "yyyy/mm/dd",
    "yyyymmdd",
    "yyyymmddhh24miss",
    "dd mon yyyy hh24:mi:ss:fff",
    "hh24:mi:ss:fff",
    "hh24:mi:ss AM",
    "yyyy-mm-dd hh24:mi:ss",
    "yyyy-mm-dd hh24:mi",
    "yyyymmdd hh24:mi:ss",
    "yyyy-mm-dd hh24:mi:ss.f",
    "yyyy-mm-dd hh24:mi:ss.ff",
    "yyyy-mm-dd hh24:mi:ss.fff",
    "yyyy-mm-ddThh24:mi:ss.fff",
    "yyyy.mm.dd hh24:mi:ss.fff",
    "yyyy mm dd hh24:mi:ss",
    "mm/dd/yy",
    "yy.mm.dd",
    "dd/mm/yy",
    "dd.mm.yy",
    "dd-mm-yy",
    "dd mon yy",
    "mon dd, yy",
    "mm-dd-yy",
    "yy/mm/dd",
    "yymmdd",
    "yyyymm",
    "yyyy-mm",
    "mm/dd/yy hh:mi:ss AM",
    "yyyy-mm-dd",
    "dd/mm/yyyy hh24:mi:ss",
    "mm.dd.yyyy hh24.mi.ss",
    "yyyy/mm/dd hh24:mi",
    "dd/mm/yyyy hh24:mi",
    "dd-mon-yy",
    "yyyy/mm/dd AM hh:mi:ss",
    "yyyy-mm-dd AM hh:mi:ss",
    "yyyy-mm-dd-hh24.mi.ss.ffffff",
    "yyyy-mm-dd hh24:mi:ss.ffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
    "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
    "dy, dd mon yyyy",
    "dy, dd mon yyyy hh24:mi:ss TZR",
    "dy mon dd yyyy hh24:mi:ss GMTTZR",
    "dy mon dd hh24:mi:ss TZR yyyy",
    "ISODate",
    "yyyy-mm-dd hh24:mi:ssTZR",
    "yyyy-mm-dd hh24:mi:ssZ",
    "yyyy-mm-ddThh24:mi:ssZ",
    "yyyy-mm-ddThh24:mi:ss.fffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffff",
    "yyyy-mm-ddThh24:mi:ss",
    "yyyy-mm-ddThh24:mi:ssTZR",
    "yyyy-mm-ddThh24:mi:ss.fffTZR",
    "dd.mm.yyyy.",
    "dd.mm.yyyy. hh24:mi:ss",
    "dd.mm.yyyy hh24:mi:ss",
    "yyyy/mm/dd hh24:mi:ss",
    "mm/dd/yy hh24:mi:ss",
    "dd-mm-yy hh24:mi",
    "mm/dd/yyyy hh:mi:ss AM",
    "dd/mm/yyyy hh:mi:ss AM",
    "mm/dd/yy hh:mi AM",
    "dd/mm/yyyy hh24.mi",
    "yyyy_mm_dd_hh24:mi:ss",
    "yyyy_mm_dd hh24:mi:ss",
    "yyyy_mm_dd hh24_mi_ss",
    "yyyy:mm:dd",
    "yyyy:mm:dd hh24:mi:ss",
    "yyyy:mm:dd hh24:mi:ssTZR",
    "yyyy-mm-dd hh24:mi:ss UTC",
};

// Layouts whose month and day are always two digits.
bool TwoDigitMonthDay(std::string_view name) {
  // Without separators, an optional leading zero would let digits shift from one group into the
  // next. These names get the two-digit month and day blocks so that each group has a fixed width.
  return name == "yyyymmdd" || name == "yyyymmddhh24miss" || name == "yyyymmdd hh24:mi:ss" || name == "yymmdd" ||
         name == "yyyymm" || name == "yyyy-mm";
}

// substr clips at the end of s, so a token that runs past the end compares shorter and does not
// match.
bool At(std::string_view s, size_t i, std::string_view token) { return s.substr(i, token.size()) == token; }

struct Table {
  std::vector<TDateFormatRow> rows;
  std::vector<std::unique_ptr<TRegex>> regexes;
  // Keys are ASCII lower-cased names; emplace keeps the first row when two names fold to the same
  // key.
  std::unordered_map<std::string, int> rowOfLowerName;
};

TDateFormatRow LayoutRow(const char* name) {
  TDateFormatRow row;
  row.FormatName = name;
  std::string_view n = name;
  if (n == "ISODate") {
    // Upper-case, because PrepareValue upper-cases the value before matching.
    row.Pattern = "^ISODATE";
    return row;
  }
  row.Pattern = TDateFormatDetector::BuildPattern(n, &row.Groups);
  if (n == "yyyymmdd") {
    // Only the years 1900 to 2099, so that eight-digit numbers are not all dates.
    row.Pattern = "^(19|20)" + std::string(YEAR_2_REG) + row.Pattern.substr(1 + YEAR_4_REG.size());
    row.Groups.front() = TDateGroup::dgYear2;
    row.Groups.insert(row.Groups.begin(), TDateGroup::dgCentury);
  } else if (n == "yyyy.mm.dd hh24:mi:ss.fff") {
    // The two points of the date part match any character in this row.
    std::string escaped = R"(\.)";
    // The first two escaped points in this pattern belong to the date part, so the fraction's
    // point stays escaped.
    for (int i = 0; i < 2; ++i) row.Pattern.replace(row.Pattern.find(escaped), escaped.size(), ".");
  }
  return row;
}

const Table& TheTable() {
  // A function-local static is initialised once, on first use, even when several threads reach it.
  static const Table table = [] {
    Table t;
    for (const char* name : kLayoutNames) t.rows.push_back(LayoutRow(name));
    // Appended after every layout, so any layout that also accepts a digits-only value is tried
    // before these rows.
    t.rows.push_back({std::string(kExcelTime), R"(^0\.(\d*)$)", {TDateGroup::dgOther}});
    t.rows.push_back({std::string(kExcelDate), R"(^(\d{1,5})$)", {TDateGroup::dgOther}});
    t.rows.push_back({std::string(kExcelDateTime), R"(^(\d{1,5})\.(\d*)$)", {TDateGroup::dgOther, TDateGroup::dgOther}});
    // Regexes are pushed in row order, so regexes[i] always belongs to rows[i].
    for (const auto& row : t.rows) t.regexes.push_back(std::make_unique<TRegex>(row.Pattern));
    for (size_t i = 0; i < t.rows.size(); ++i) t.rowOfLowerName.emplace(AsciiLower(t.rows[i].FormatName), static_cast<int>(i));
    return t;
  }();
  return table;
}

}  // namespace

std::string TDateFormatDetector::BuildPattern(std::string_view name, std::vector<TDateGroup>* groups) {
  const bool twoDigit = TwoDigitMonthDay(name);
  std::vector<TDateGroup> kinds;
  std::string p = "^";
  auto block = [&](std::string_view text, TDateGroup kind) {
    p += text;
    kinds.push_back(kind);
  };
  size_t i = 0;
  while (i < name.size()) {
    // Longer tokens are tested before their prefixes: "yyyy" before "yy", and "hh24" before "hh".
    // For example, "hh24:mi" gives "^", the hour block, ":", the minute block and "$", with the
    // groups hour then minute.
    if (At(name, i, "yyyy")) {
      block(YEAR_4_REG, TDateGroup::dgYear4), i += 4;
    } else if (At(name, i, "yy")) {
      block(YEAR_2_REG, TDateGroup::dgYear2), i += 2;
    } else if (At(name, i, "mon")) {
      block(MONTH_W_REG, TDateGroup::dgMonthWord), i += 3;
    } else if (At(name, i, "mm")) {
      block(twoDigit ? MONTH_D_2_REG : MONTH_D_REG, TDateGroup::dgMonth), i += 2;
    } else if (At(name, i, "mi")) {
      block(MINUTE_REG, TDateGroup::dgMinute), i += 2;
    } else if (At(name, i, "dd")) {
      block(twoDigit ? DAY_2_REG : DAY_REG, TDateGroup::dgDay), i += 2;
    } else if (At(name, i, "dy")) {
      // The weekday name is matched but not captured, so it adds no entry to the groups.
      p += R"(\w{3})", i += 2;
    } else if (At(name, i, "hh24")) {
      block(HOUR_REG, TDateGroup::dgHour), i += 4;
    } else if (At(name, i, "hh")) {
      block(HOUR_REG, TDateGroup::dgHour), i += 2;
    } else if (At(name, i, "ss")) {
      block(SECOND_REG, TDateGroup::dgSecond), i += 2;
    } else if (name[i] == 'f') {
      // A run of f's becomes one fraction group of exactly that many digits: "fff" gives (\d{3}).
      size_t n = 0;
      while (i + n < name.size() && name[i + n] == 'f') ++n;
      block(n == 1 ? std::string(R"((\d))") : R"((\d{)" + std::to_string(n) + "})", TDateGroup::dgFraction);
      i += n;
    } else if (At(name, i, "AM")) {
      // The marker block accepts any run of characters that are neither digits nor blanks, an
      // empty run included.
      block(R"(([^\d\s]*))", TDateGroup::dgOther), i += 2;
    } else if (At(name, i, "TZR")) {
      // A zone offset: an optional sign, an hour, an optional colon, and a minute group that the
      // trailing "?" makes optional.
      p += "[+|-]?";
      block(HOUR_REG, TDateGroup::dgHour);
      p += ":?";
      block(MINUTE_REG, TDateGroup::dgMinute);
      p += "?";
      i += 3;
    } else if (At(name, i, "GMT") || At(name, i, "UTC")) {
      block("(" + std::string(name.substr(i, 3)) + ")", TDateGroup::dgOther), i += 3;
    } else if (name[i] == 'T' || name[i] == 'Z') {
      p += name[i++];
    } else if (name[i] == ' ') {
      // One space in a name accepts any run of blanks in the value.
      p += R"(\s+)", ++i;
    } else if (name[i] == '.') {
      p += R"(\.)", ++i;
    } else if (name[i] == '/' || name[i] == '-' || name[i] == ':' || name[i] == ',' || name[i] == '_') {
      p += name[i++];
    } else {
      // Any other character, lower-case letters included, is not a token.
      throw EError("Unknown token in date format name: " + std::string(name));
    }
  }
  p += "$";
  // `groups` is written only on success, so a thrown error leaves the caller's vector as it was.
  if (groups) *groups = std::move(kinds);
  return p;
}

const std::vector<TDateFormatRow>& TDateFormatDetector::Rows() { return TheTable().rows; }

const TRegex& TDateFormatDetector::RowRegex(size_t index) { return *TheTable().regexes.at(index); }

int TDateFormatDetector::RowOf(std::string_view formatName) {
  const Table& t = TheTable();
  auto it = t.rowOfLowerName.find(AsciiLower(formatName));
  return it == t.rowOfLowerName.end() ? -1 : it->second;
}

bool TDateFormatDetector::PrepareValue(std::string_view value, std::string& prepared) {
  size_t b = 0, e = value.size();
  while (b < e && static_cast<unsigned char>(value[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(value[e - 1]) <= 32) --e;
  prepared.assign(value.data() + b, e - b);
  for (char& c : prepared)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  // Quotes are removed after trimming, so blanks inside the quotes survive.
  DequoteInPlace(prepared, '"');
  DequoteInPlace(prepared, '\'');
  return IsValidUtf8(prepared);
}

int TDateFormatDetector::DetectRow(std::string_view value) const {
  // One buffer per thread: detection allocates nothing once it has grown.
  thread_local std::string prepared;
  if (!PrepareValue(value, prepared)) return -1;
  const Table& t = TheTable();
  // Rows are tried in table order and the first match wins; a value that no row accepts answers
  // -1.
  for (size_t i = 0; i < t.regexes.size(); ++i)
    if (t.regexes[i]->Matches(prepared)) return static_cast<int>(i);
  return -1;
}

std::string TDateFormatDetector::DetectFormat(std::string_view value) const {
  int row = DetectRow(value);
  // A row of -1 maps to the "Cannot Detect" name rather than to an empty string.
  return row < 0 ? std::string(kCannotDetect) : Rows()[static_cast<size_t>(row)].FormatName;
}

}  // namespace tabulon
