// The user's locale as the system reads it: decimal separator, AM/PM texts, month
// names and the language name. Taken from the environment's locale through
// newlocale/nl_langinfo_l, so the process-wide C locale (and with it strtod and
// printf) is never changed. Tests inject their own values.
#pragma once

#include <array>
#include <string>

namespace tabulon {

struct TLocaleInfo {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  std::string LanguageName = "English (United States)";
  std::string LocaleName = "C";
};

// The locale in force: injected values when set, else the environment's, read once.
const TLocaleInfo& SystemLocale();

// Reads the locale the environment names (LC_ALL, LC_*, LANG); "C" values when it names none.
TLocaleInfo ReadEnvironmentLocale();

// Replaces the locale in force (tests); ResetSystemLocale goes back to the environment's.
void SetSystemLocale(const TLocaleInfo& info);
void ResetSystemLocale();

// Sets a locale for the lifetime of the object.
class TScopedLocale {
 public:
  explicit TScopedLocale(const TLocaleInfo& info);
  ~TScopedLocale();
  TScopedLocale(const TScopedLocale&) = delete;
  TScopedLocale& operator=(const TScopedLocale&) = delete;

 private:
  TLocaleInfo saved_;
  bool hadOverride_;
};

}  // namespace tabulon
