#include "values/DateFormatParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/DBTypeUtil.h"
#include "platform/Locale.h"
#include "platform/Utf8.h"
#include "settings/DateSettings.h"
#include "values/ConvertError.h"
#include "values/NumberFormatParser.h"

namespace tabulon {

namespace {

// The serial rows close the table.
constexpr int kExcelTimeRow = 85;
constexpr int kExcelDateTimeRow = 87;

bool IsSerialRow(int row) { return row >= kExcelTimeRow && row <= kExcelDateTimeRow; }

bool ContainsNoCase(std::string_view s, char a, char b) {
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if ((s[i] == a || s[i] == a + 32) && (s[i + 1] == b || s[i + 1] == b + 32)) return true;
  return false;
}

// A decimal number: [sign] digits [separator digits] [E [sign] digits]. The
// point is always accepted (the serial patterns are written with it), the
// system separator too. False for anything else, "nan" and "inf" included.
bool ReadSerial(std::string_view text, const std::string& systemSeparator, double& value, bool& hasFraction) {
  std::string s(TrimView(text));
  DequoteInPlace(s, '"');
  DequoteInPlace(s, '\'');
  std::string normal;
  normal.reserve(s.size());
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) normal.push_back(s[i++]);
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') normal.push_back(s[i++]), ++digits;
  hasFraction = false;
  if (i < s.size()) {
    size_t sepLen = 0;
    if (s[i] == '.')
      sepLen = 1;
    else if (!systemSeparator.empty() && s.compare(i, systemSeparator.size(), systemSeparator) == 0)
      sepLen = systemSeparator.size();
    if (sepLen) {
      hasFraction = true;
      normal.push_back('.');
      i += sepLen;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') normal.push_back(s[i++]), ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    normal.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) normal.push_back(s[i++]);
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') normal.push_back(s[i++]), ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  // from_chars reads the point whatever the process locale; a number beyond the
  // double range becomes infinite, which the date conversion then refuses.
  auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    const bool tiny = normal.find("e-") != std::string::npos;
    value = tiny ? 0.0 : (normal[0] == '-' ? -HUGE_VAL : HUGE_VAL);
  }
  return true;
}

int ToInt(std::string_view text) {
  auto fail = [&] { return EConvertError("'" + std::string(text) + "' is not a valid integer value"); };
  if (text.empty() || text.size() > 9) throw fail();
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw fail();
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string Lower(std::string_view s) { return AsciiLower(s); }

}  // namespace

TDateFormatParser::TDateFormatParser()
    : decimalSeparator_(SystemLocale().DecimalSeparator),
      detector_(std::make_unique<TDateFormatDetector>()),
      translator_(std::make_unique<TDateLocaleTranslator>()) {
  // The pattern table is built here, once per process, not on the first value.
  TDateFormatDetector::Rows();
  resolved_.reserve(65);
  resolved_.emplace_back();  // the empty option, so CurrentFormat() always has an entry
}

TDateFormatParser::~TDateFormatParser() = default;

// The tables depend on the virtual slots, which a base constructor cannot reach
// in a subclass: they are built on first use instead.
void TDateFormatParser::EnsureBuilt() {
  if (built_) return;
  built_ = true;
  BuildConvertibleFormats();
  formatList_.clear();
  formatList_.emplace_back(kAutoDetect);
  for (const auto& row : TDateFormatDetector::Rows()) {
    std::string target = ToTargetFormat(row.FormatName);
    targetToSource_.emplace(Lower(target), row.FormatName);
    formatList_.push_back(std::move(target));
  }
}

void TDateFormatParser::BuildConvertibleFormats() {}
void TDateFormatParser::ConvertValue() {}
void TDateFormatParser::FinishValue() {}

std::string TDateFormatParser::ToTargetFormat(const std::string& format) const { return format; }

std::string TDateFormatParser::DetectTargetFormat(std::string_view value) {
  std::string format = DetectFormat(value);
  if (SameText(format, kCannotDetect)) return DefaultFormat();
  return ToTargetFormat(format);
}

std::string TDateFormatParser::AdjustValue(const std::string& value) { return value; }

std::string TDateFormatParser::DefaultFormat() const { return ToTargetFormat("yyyy-mm-dd hh24:mi:ss"); }

std::vector<std::string> TDateFormatParser::FormatList() {
  EnsureBuilt();
  return formatList_;
}

void TDateFormatParser::AddConvertibleFormat(const std::string& format) {
  convertible_.push_back(format);
  int row = TDateFormatDetector::RowOf(format);
  if (row >= 0) convertibleRows_.set(static_cast<size_t>(row));
}

const std::vector<std::string>& TDateFormatParser::ConvertibleFormats() {
  EnsureBuilt();
  return convertible_;
}

bool TDateFormatParser::IsConvertible(std::string_view format) {
  EnsureBuilt();
  int row = TDateFormatDetector::RowOf(format);
  if (row >= 0) return convertibleRows_.test(static_cast<size_t>(row));
  for (const auto& f : convertible_)
    if (SameText(f, format)) return true;
  return false;
}

std::string TDateFormatParser::DetectFormat(std::string_view value) {
  monthMemory_.reset();
  amPmMemory_.reset();
  return detector_->DetectFormat(value);
}

std::string TDateFormatParser::DetectColumnFormatRaw(const TSampleRows& rows, int column) {
  std::string answer = "CANNOT DETECT";
  if (rows.empty() || column < 0 || static_cast<size_t>(column) >= rows.front().size()) return answer;
  for (const auto& row : rows) {
    if (static_cast<size_t>(column) >= row.size()) continue;  // a short row has no value here
    const std::string& value = row[static_cast<size_t>(column)];
    if (!value.empty()) answer = DetectFormat(value);
  }
  return answer;
}

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, int column) {
  std::string answer = DefaultFormat();
  if (rows.empty() || column < 0 || static_cast<size_t>(column) >= rows.front().size()) return answer;
  for (const auto& row : rows) {
    if (static_cast<size_t>(column) >= row.size()) continue;
    const std::string& value = row[static_cast<size_t>(column)];
    if (value.empty() || SameText(value, "N/A")) continue;
    answer = DetectFormat(value);
  }
  if (SameText(answer, kCannotDetect)) return DefaultFormat();
  if (answer != DefaultFormat()) answer = ToTargetFormat(answer);
  return answer;
}

size_t TDateFormatParser::Resolve(std::string_view option) {
  for (size_t i = 0; i < resolved_.size(); ++i)
    if (resolved_[i].Option == option) return i;
  TResolvedOption r;
  r.Option.assign(option);
  r.PerRecord = SameText(option, kDetectPerRecord);
  if (!r.PerRecord) {
    auto it = targetToSource_.find(Lower(option));
    r.Format = it != targetToSource_.end() ? it->second : std::string(option);
    r.Row = TDateFormatDetector::RowOf(r.Format);
    if (r.Row >= 0) r.Format = TDateFormatDetector::Rows()[static_cast<size_t>(r.Row)].FormatName;
    r.Convertible = IsConvertible(r.Format);
  }
  // Options come from a table's columns; an endless stream of new ones (a
  // caller passing values as options) must not grow the list without bound.
  if (resolved_.size() >= 64) resolved_.erase(resolved_.begin() + 1, resolved_.end());
  resolved_.push_back(std::move(r));
  return resolved_.size() - 1;
}

std::string TDateFormatParser::ParseValue(std::string_view value, std::string_view formatOption) {
  if (value.empty()) return std::string();
  EnsureBuilt();
  current_ = Resolve(formatOption);
  const TResolvedOption& option = resolved_[current_];
  bool convertible;
  if (option.PerRecord) {
    detectedFormat_ = DetectFormat(value);
    currentRow_ = TDateFormatDetector::RowOf(detectedFormat_);
    convertible = currentRow_ >= 0 && convertibleRows_.test(static_cast<size_t>(currentRow_));
  } else {
    currentRow_ = option.Row;
    convertible = option.Convertible;
  }
  currentValue_.assign(value);
  if (convertible)
    ConvertValue();
  else if (IsSerialRow(currentRow_))
    ConvertSerial();
  FinishValue();
  return currentValue_;
}

// Days since 30 December 1899; below 1 only the time of day is written.
void TDateFormatParser::ConvertSerial() {
  double serial = 0;
  bool hasFraction = false;
  // A text that is no number stays as it is (the row then fails in the
  // database or stores the text) instead of becoming midnight.
  if (!ReadSerial(currentValue_, decimalSeparator_, serial, hasFraction)) return;
  TDateTimeParts parts = DecodeDateTime(serial);
  if (serial < 1)
    currentValue_ = FormatTimePart(parts);
  else if (hasFraction)
    currentValue_ = FormatDatePart(parts) + " " + FormatTimePart(parts);
  else
    currentValue_ = FormatDatePart(parts);
}

bool TDateFormatParser::ExtractComponents(std::string_view value, int row, TDateComponents& out) const {
  if (row < 0 || IsSerialRow(row)) return false;
  const TRegex& regex = TDateFormatDetector::RowRegex(static_cast<size_t>(row));
  if (!IsValidUtf8(value)) return false;
  TRegex::TGroups groups;
  if (!regex.Match(value, groups)) return false;
  const std::vector<TDateGroup>& kinds = TDateFormatDetector::Rows()[static_cast<size_t>(row)].Groups;
  std::string_view century;  // given by the value itself (yyyymmdd), or by the pivot
  bool hourTaken = false, minuteTaken = false;
  for (size_t i = 0; i < kinds.size(); ++i) {
    std::string_view text = TrimView(groups.Text(static_cast<int>(i + 1)));
    switch (kinds[i]) {
      case TDateGroup::dgYear4: out.Year = text; break;
      case TDateGroup::dgCentury: century = text; break;
      case TDateGroup::dgYear2:
        // Two plus two digits: the groups are "(\d{2})" and "(19|20)". Without a
        // century the pivot decides: a year people mean lies in their lifetime.
        if (century.empty()) {
          const int yy = text.size() == 2 ? (text[0] - '0') * 10 + (text[1] - '0') : 0;
          century = yy < TDateSettings::TwoDigitYearPivot ? "20" : "19";
        }
        century.copy(out.yearText_, 2);
        text.copy(out.yearText_ + 2, 2);
        out.Year = std::string_view(out.yearText_, 2 + std::min<size_t>(text.size(), 2));
        break;
      case TDateGroup::dgMonth: out.Month = text; break;
      case TDateGroup::dgMonthWord:
        out.monthText_ = translator_->MonthNumber(text);
        out.Month = out.monthText_;
        break;
      case TDateGroup::dgDay: out.Day = text; break;
      case TDateGroup::dgHour:
        // Later hour and minute groups belong to a zone offset.
        if (!hourTaken) out.Hour = text, hourTaken = true;
        break;
      case TDateGroup::dgMinute:
        if (!minuteTaken) out.Minute = text, minuteTaken = true;
        break;
      case TDateGroup::dgSecond: out.Second = text; break;
      case TDateGroup::dgFraction: out.Fraction = text; break;
      case TDateGroup::dgOther: break;
    }
  }
  if (!out.Hour.empty() && out.Hour.size() <= 2) {
    const bool pm = ContainsNoCase(value, 'P', 'M'), am = ContainsNoCase(value, 'A', 'M');
    if (pm || am) {
      int hour = ToInt(out.Hour);
      if (pm && hour >= 1 && hour <= 11) hour += 12;
      else if (am && hour == 12) hour = 0;
      int n = std::snprintf(out.hourText_, sizeof out.hourText_, "%d", hour);
      out.Hour = std::string_view(out.hourText_, static_cast<size_t>(n));
    }
  }
  return true;
}

TDateTime TDateFormatParser::ParseDateTime(std::string_view value, std::string_view format) {
  EnsureBuilt();
  TDateTimeParts parts;  // 1 January 1900, midnight
  auto it = targetToSource_.find(Lower(format));
  int row = TDateFormatDetector::RowOf(it != targetToSource_.end() ? std::string_view(it->second) : format);
  if (IsSerialRow(row)) {
    double serial = 0;
    bool hasFraction = false;
    if (!ReadSerial(value, decimalSeparator_, serial, hasFraction)) return EncodeDateTime(parts);
    DecodeDateTime(serial);  // raises for a serial outside the valid range
    return serial;
  }
  TDateComponents c;
  if (!ExtractComponents(value, row, c)) return EncodeDateTime(parts);
  if (!c.Year.empty()) parts.Year = ToInt(c.Year);
  if (!c.Month.empty()) parts.Month = ToInt(c.Month);
  if (!c.Day.empty()) parts.Day = ToInt(c.Day);
  if (!c.Hour.empty()) parts.Hour = ToInt(c.Hour);
  if (!c.Minute.empty()) parts.Minute = ToInt(c.Minute);
  if (!c.Second.empty()) parts.Second = ToInt(c.Second);
  if (!c.Fraction.empty()) {
    // A decimal fraction of the second: ".5" is 500 ms; digits past the third are cut.
    std::string ms(c.Fraction.substr(0, 3));
    ms.append(3 - ms.size(), '0');
    parts.MilliSecond = ToInt(ms);
  }
  return EncodeDateTime(parts);
}

std::unique_ptr<TDateFormatParser> CreateDateFormatParser(std::string_view kind) {
  return CreateRoleObject<TDateFormatParser>(kind, "DateFormatParser");
}

}  // namespace tabulon
