/*
 * Reads the system locale's AM/PM strings and short month names once, at construction, and
 * rewrites values written with them into "AM", "PM" and the English lower-case month
 * abbreviations. The flags record whether the locale already matches English, so callers can skip
 * translating. MonthNumber builds on TranslateMonthNames to turn a month word into "1" to "12".
 */
#include "values/DateLocaleTranslator.h"

#include "platform/Locale.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

const char* const kEnglishMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};

bool Contains(std::string_view value, const std::string& part) {
  // An empty locale text would be "found" everywhere; it marks nothing.
  return !part.empty() && value.find(part) != std::string_view::npos;
}

void ReplaceFirst(std::string& s, const std::string& from, std::string_view to) {
  // An empty search text would match at position 0 and insert the replacement at the front.
  if (from.empty()) return;
  size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}

}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator() {
  const TLocaleInfo& info = SystemLocale();
  am_ = info.TimeAMString;
  pm_ = info.TimePMString;
  months_ = info.ShortMonthNames;
  // The comparison is case-sensitive, so a locale writing "am" and "pm" counts as non-English.
  amPmIsEnglish_ = am_ == "AM" && pm_ == "PM";
  // Only letter case is ignored here; a locale month name that is empty, or differs beyond case,
  // clears the flag.
  for (size_t m = 0; m < 12; ++m)
    if (AsciiLower(months_[m]) != kEnglishMonths[m]) monthsAreEnglish_ = false;
}

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view value) const {
  return Contains(value, am_) || Contains(value, pm_);
}

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view value) const {
  std::string s(value);
  ReplaceFirst(s, am_, "AM");
  ReplaceFirst(s, pm_, "PM");
  return s;
}

bool TDateLocaleTranslator::HasLocalMonthName(std::string_view value) const {
  for (const auto& m : months_)
    if (Contains(value, m)) return true;
  return false;
}

std::string TDateLocaleTranslator::TranslateMonthNames(std::string_view value) const {
  std::string s(value);
  for (size_t m = 0; m < 12; ++m) ReplaceFirst(s, months_[m], kEnglishMonths[m]);
  return s;
}

std::string TDateLocaleTranslator::MonthNumber(std::string_view name) const {
  // With an English locale, "Mar" lower-cases to "mar" and matches index 2, giving "3". A name
  // holding no abbreviation, such as "xyz", comes back as "xyz", which the parser's ToInt then
  // rejects.
  std::string lower = monthsAreEnglish_ ? std::string(name) : TranslateMonthNames(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (int m = 0; m < 12; ++m)
    if (lower.find(kEnglishMonths[m]) != std::string::npos) return std::to_string(m + 1);
  return lower;
}

}  // namespace tabulon
