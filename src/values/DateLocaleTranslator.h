// TDateLocaleTranslator: turns the system locale's AM/PM markers and short month
// names into the English ones the date patterns and month numbers understand.
// The locale's texts are read from SystemLocale() once, when created.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tabulon {

class TDateLocaleTranslator {
 public:
  TDateLocaleTranslator();

  // The value contains the system AM or PM string (case-sensitive).
  bool HasLocalAmPm(std::string_view value) const;
  // The first system AM string becomes "AM", then the first PM string "PM".
  std::string TranslateAmPm(std::string_view value) const;
  // The value contains one of the system's short month names (case-sensitive).
  bool HasLocalMonthName(std::string_view value) const;
  // For each month in calendar order, the first occurrence of its system short
  // name becomes the English abbreviation ("jan" ... "dec").
  std::string TranslateMonthNames(std::string_view value) const;
  // "1" to "12": the first English abbreviation, in calendar order, found in the
  // translated, lower-cased name; without one, that lower-cased text.
  std::string MonthNumber(std::string_view name) const;

  // True when translating changes nothing that matters: the AM/PM strings are
  // "AM" and "PM"; the short month names are the English abbreviations apart
  // from letter case (translation then only lower-cases month names, which
  // neither the patterns nor MonthNumber notice).
  bool AmPmIsEnglish() const { return amPmIsEnglish_; }
  bool MonthNamesAreEnglish() const { return monthsAreEnglish_; }

  const std::string& SystemAM() const { return am_; }
  const std::string& SystemPM() const { return pm_; }
  const std::array<std::string, 12>& SystemMonthNames() const { return months_; }

 private:
  std::string am_, pm_;
  std::array<std::string, 12> months_;
  bool amPmIsEnglish_ = true;
  bool monthsAreEnglish_ = true;
};

}  // namespace tabulon
