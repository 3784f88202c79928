// Translation of the locale's month names and AM/PM markers.
#include <gtest/gtest.h>

#include "platform/Locale.h"
#include "values/DateLocaleTranslator.h"

namespace tabulon {
namespace {

// Builds a locale whose AM/PM markers and short month names are not the English ones, so a
// translator created under it has something to map; the third name holds non-ASCII bytes, which
// tests matching beyond plain letters.
TLocaleInfo German() {
  TLocaleInfo info;
  info.TimeAMString = "vorm.";
  info.TimePMString = "nachm.";
  info.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  return info;
}

TEST(DateLocaleTranslator, GermanNames) {
  TScopedLocale locale(German());
  TDateLocaleTranslator t;
  EXPECT_FALSE(t.MonthNamesAreEnglish());
  EXPECT_FALSE(t.AmPmIsEnglish());
  EXPECT_TRUE(t.HasLocalMonthName("5. Mai 2020"));
  EXPECT_FALSE(t.HasLocalMonthName("5. mai 2020"));  // case-sensitive
  // Each local name is replaced only at its first occurrence, with the lower-case English name: in
  // "Mai Mai Okt" the first "Mai" becomes "may", the second stays, and "Okt" becomes "oct".
  EXPECT_EQ(t.TranslateMonthNames("Mai Mai Okt"), "may Mai oct");
  EXPECT_TRUE(t.HasLocalAmPm("10:00 nachm."));
  EXPECT_EQ(t.TranslateAmPm("vorm. nachm. vorm."), "AM PM vorm.");
  struct {
    const char* name;
    const char* number;
  } months[] = {{"M\xC3\xA4r", "3"}, {"Dez", "12"}, {"MARCH", "3"}, {"September", "9"},
                {"Okt", "10"},       {"FOO", "foo"}, {"", ""},       {"mayjan", "1"}};
  // Local and English names match in any case, and full English names count as well; a text that
  // matches no name comes back lower-cased ("FOO" gives "foo"); "mayjan" gives "1" rather than
  // "5".
  for (const auto& m : months) EXPECT_EQ(t.MonthNumber(m.name), m.number) << m.name;
}

TEST(DateLocaleTranslator, EnglishNames) {
  // A default TLocaleInfo counts as English for both month names and markers.
  TScopedLocale locale{TLocaleInfo{}};
  TDateLocaleTranslator t;
  EXPECT_TRUE(t.MonthNamesAreEnglish());
  EXPECT_TRUE(t.AmPmIsEnglish());
  EXPECT_EQ(t.TranslateMonthNames("05 Feb 2020"), "05 feb 2020");
  EXPECT_EQ(t.MonthNumber("FEB"), "2");
  EXPECT_EQ(t.MonthNumber("Dec"), "12");
  EXPECT_EQ(t.MonthNumber("Xyz"), "xyz");
}

TEST(DateLocaleTranslator, EmptyMarkersMarkNothing) {
  TLocaleInfo info;
  info.TimeAMString = "";
  info.TimePMString = "";
  info.ShortMonthNames[0] = "";
  TScopedLocale locale(info);
  TDateLocaleTranslator t;
  EXPECT_FALSE(t.HasLocalAmPm("10:00"));
  EXPECT_EQ(t.TranslateAmPm("10:00"), "10:00");
  EXPECT_FALSE(t.HasLocalMonthName("2020"));
  // Only the emptied first name is dropped; "Feb" is still translated.
  EXPECT_EQ(t.TranslateMonthNames("Feb"), "feb");
}

}  // namespace
}  // namespace tabulon
