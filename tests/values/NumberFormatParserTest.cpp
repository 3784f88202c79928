// Number notations: detection and rewriting, with the system decimal separator
// being the point and being the comma.
#include <gtest/gtest.h>

#include <string>

#include "platform/Locale.h"
#include "values/ConvertError.h"
#include "values/NumberFormatParser.h"

namespace tabulon {
namespace {

// The thousands separator is set to the other one of the pair. A "," decimal gives "."; any other
// separator, including the non-ASCII one used in one case, gives ",".
TLocaleInfo LocaleWithSeparator(const std::string& sep) {
  TLocaleInfo info;
  info.DecimalSeparator = sep;
  info.ThousandSeparator = sep == "," ? "." : ",";
  return info;
}

// A single row of the parameterised table, holding the expected detection and both normalisations.
struct NumberCase {
  const char* name;
  const char* separator;
  const char* text;
  TNumberFormat format;
  const char* db;     // Normalize in mode "DB"
  const char* plain;  // Normalize in mode "SQL"
};

// Makes gtest print only the case name when a parameter is shown in a failure message.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class NumberCaseTest : public testing::TestWithParam<NumberCase> {};

// The locale is installed before the parser is created because the parser keeps the separator it
// saw at construction. "DB" output writes the machine's decimal separator, while "SQL" output
// always uses a point.
TEST_P(NumberCaseTest, DetectsAndNormalizes) {
  const NumberCase& c = GetParam();
  TScopedLocale locale(LocaleWithSeparator(c.separator));
  TNumberFormatParser parser;
  EXPECT_EQ(NumberFormatName(parser.DetectFormat(c.text)), NumberFormatName(c.format));
  EXPECT_EQ(parser.Normalize(c.text, c.format, "DB"), c.db);
  EXPECT_EQ(parser.Normalize(c.text, c.format, "SQL"), c.plain);
}

using enum TNumberFormat;

// Traced pairs: "1,234" is a thousands group under a point machine (nfNormal, "1234"), but a
// decimal comma under a comma machine (nfNethedland, "1,234" in DB and "1.234" in SQL). In hex,
// "FFFFFFFFFFFFFFFF" wraps to -1 as a signed 64-bit value. "38D7EA4C67FFF" gives 999999999999999,
// which has fifteen digits and is printed exactly. One more gives 10^15, which prints as "1E15".
// "7FFFFFFFFFFFFFFF" goes past fifteen significant digits and comes out in rounded exponent form.
// "1E" is read as hex and gives 30.
const NumberCase kNumberCases[] = {
    // The documented examples, point system.
    {"DecimalComma", ".", "1,5", nfNethedland, "1.5", "1.5"},
    {"DotsGroupCommaDecimal", ".", "1.234,56", nfNethedland, "1234.56", "1234.56"},
    {"TrailingMinus", ".", "12-", nfNormal, "-12", "-12"},
    {"CommaGroupsThousands", ".", "1,234", nfNormal, "1234", "1234"},
    {"ZeroBeforeThreeDigitsIsDecimal", ".", "0,125", nfNethedland, "0.125", "0.125"},
    {"YesWord", ".", "Yes", nfBoolean, "1", "1"},
    {"ChineseNo", ".", "\xE5\x90\xA6", nfBoolean, "0", "0"},
    {"ChineseYes", ".", "\xE6\x98\xAF", nfBoolean, "1", "1"},
    {"HexDigits", ".", "FF", nfHex, "255", "255"},
    {"Dollar", ".", "$12.50", nfDollar, "12.50", "12.50"},
    {"UsDollar", ".", "US$7", nfDollar, "7", "7"},
    {"MinusBeforeDollar", ".", "-$1,234.56", nfDollar, "-1234.56", "-1234.56"},
    {"MinusBeforeUsDollar", ".", " -US$7 ", nfDollar, "-7", "-7"},
    {"MinusAfterDollar", ".", "$-12.50", nfDollar, "-12.50", "-12.50"},
    {"NumberLong", ".", "NumberLong(42)", nfNumberLong, "42", "42"},
    {"SingleQuoted", ".", "'3.5'", nfNormal, "3.5", "3.5"},
    // The documented examples, comma system.
    {"CommaSystemThreeDigits", ",", "1,234", nfNethedland, "1,234", "1.234"},
    {"CommaSystemPoint", ",", "2.5", nfNormal, "2,5", "2.5"},
    // Further behaviour.
    {"BooleanTrimmedAnyCase", ".", "  FALSE ", nfBoolean, "0", "0"},
    {"BooleanShortWord", ".", "y", nfBoolean, "1", "1"},
    {"CommaSystemDecimalComma", ",", "1,5", nfNethedland, "1,5", "1.5"},
    {"CommaSystemTrailingMinus", ",", "3,25-", nfNethedland, "-3,25", "-3.25"},
    {"CommaSystemGroupingDots", ",", "1.234,56", nfNethedland, "1234,56", "1234.56"},
    {"TwoCommasThreeDigitsIsGrouping", ".", "1,234,567", nfNormal, "1234567", "1234567"},
    {"UpperCaseExponentIsScientific", ".", "1E5", nfNormal, "1E5", "1E5"},
    {"LowerCaseExponentIsNormal", ".", "1e5", nfNormal, "1e5", "1e5"},
    {"NumberInt", ".", " NumberInt(7) ", nfNumberInt, "7", "7"},
    {"NumberIntWithoutParenthesis", ".", "NumberInt", nfNumberInt, "", ""},
    {"DoubleQuotedAfterSingle", ".", "\"12\"", nfNormal, "12", "12"},
    {"DoubledQuoteInside", ".", "'a''b'", nfNormal, "a'b", "a'b"},
    {"Blanks", ".", "  42  ", nfNormal, "42", "42"},
    {"Empty", ".", "", nfNormal, "", ""},
    {"TrailingCommaIsNormal", ".", "12,", nfNormal, "12", "12"},
    {"CharactersCountedNotBytes", ".", "1,\xC3\xA9" "5", nfNethedland, "1.\xC3\xA9" "5", "1.\xC3\xA9" "5"},
    {"OtherSeparatorInDbMode", "\xD9\xAB", "2.5", nfNormal, "2\xD9\xAB" "5", "2.5"},
    {"HexSixteenDigitsWraps", ".", "FFFFFFFFFFFFFFFF", nfHex, "-1", "-1"},
    {"HexLargeInExponentForm", ".", "7FFFFFFFFFFFFFFF", nfHex, "9.22337203685478E18", "9.22337203685478E18"},
    {"HexLargeCommaSystem", ",", "7FFFFFFFFFFFFFFF", nfHex, "9,22337203685478E18", "9.22337203685478E18"},
    {"HexFifteenDigitsExact", ".", "38D7EA4C67FFF", nfHex, "999999999999999", "999999999999999"},
    {"HexSixteenDigitsDecimal", ".", "38D7EA4C68000", nfHex, "1E15", "1E15"},
    // Each value in the notation it shows.
    {"BankNegativeDecimalComma", ".", "-62,3", nfNethedland, "-62.3", "-62.3"},
    {"BankNegativeTwoDecimals", ".", "-29,99", nfNethedland, "-29.99", "-29.99"},
    {"PointThenOtherThanThreeDigits", ",", "2.5", nfNormal, "2,5", "2.5"},
    {"ZeroPointThreeDigits", ",", "0.125", nfNormal, "0,125", "0.125"},
    {"FourDigitsBeforeCommaIsDecimal", ".", "1234,567", nfNethedland, "1234.567", "1234.567"},
    {"BothSeparatorsLastIsDecimalPoint", ",", "1,234.5", nfNormal, "1234,5", "1234.5"},
    {"BothSeparatorsLastIsDecimalComma", ".", "1.234.567,8", nfNethedland, "1234567.8", "1234567.8"},
    {"PointGroupsThousands", ".", "1.234.567", nfNethedland, "1234567", "1234567"},
    {"PointsNotInGroupsStayAsWritten", ".", "1.2.3", nfNormal, "1.2.3", "1.2.3"},
    {"ScientificLowerCase", ".", "2.5e-3", nfNormal, "2.5e-3", "2.5e-3"},
    {"ScientificDecimalComma", ".", "1,5E3", nfNethedland, "1.5E3", "1.5E3"},
    {"ScientificCommaThreeDigits", ".", "1,234E3", nfNethedland, "1.234E3", "1.234E3"},
    {"LetterAfterEIsHex", ".", "1E", nfHex, "30", "30"},
    {"AccountingNegative", ".", "(12)", nfNormal, "-12", "-12"},
    {"AccountingNegativeGrouped", ".", "(1,234.50)", nfNormal, "-1234.50", "-1234.50"},
    {"AccountingNegativeDecimalComma", ",", " ( 1.234,50 ) ", nfNethedland, "-1234,50", "-1234.50"},
    {"TrailingMinusDecimalPoint", ".", "12.50-", nfNormal, "-12.50", "-12.50"},
    {"TrailingMinusDecimalComma", ".", "1.234,5-", nfNethedland, "-1234.5", "-1234.5"},
    {"DollarWithGrouping", ".", "$1,234.50", nfDollar, "1234.50", "1234.50"},
    {"DollarDecimalCommaMachine", ",", "$12.50", nfDollar, "12,50", "12.50"},
    {"QuotedThreeDigitsAfterComma", ".", "'1,234'", nfNormal, "1234", "1234"},
};

// Test names come from each case's name, so every name must be unique and usable as a gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberCaseTest, testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a value shows by itself: only one separator followed by exactly three
// digits, after a first group of one to three digits other than 0, reads either way.
TEST(NumberFormatParser, NotationShownByTheValue) {
  TScopedLocale locale(LocaleWithSeparator("."));
  TNumberFormatParser parser;
  struct Case {
    const char* text;
    TNumberFormat format;
    bool shown;
  };
  // Traced cases: "1,234" and "-999.000" are ambiguous, so they are nfUndefined and not shown.
  // "0,125" and ",125" are decided because no nonzero first group precedes the separator.
  // "1,234,567" and "1,234.5" are decided by a repeated or a second separator. "12," and "1,2,3"
  // fit neither pattern and are not shown.
  const Case cases[] = {
      {"1,234", nfUndefined, false},   {"1.234", nfUndefined, false},  {"-999.000", nfUndefined, false},
      {"(1,234)", nfUndefined, false}, {"200", nfNormal, false},       {"-7", nfNormal, false},
      {"12,", nfNormal, false},        {"1e5", nfNormal, false},       {"0,125", nfNethedland, true},
      {"0.125", nfNormal, true},       {",125", nfNethedland, true},   {"-62,3", nfNethedland, true},
      {"1,234,567", nfNormal, true},   {"1.234.567", nfNethedland, true}, {"1,2,3", nfNormal, false},
      {"1,234.5", nfNormal, true},     {"1.234,5", nfNethedland, true},   {"2.5e-3", nfNormal, true},
      {"FF", nfHex, false},            {"yes", nfBoolean, false},      {"abc", nfNormal, false},
  };
  for (const Case& c : cases) {
    TNumberNotation n = parser.Notation(c.text);
    EXPECT_EQ(NumberFormatName(n.Format), NumberFormatName(c.format)) << c.text;
    EXPECT_EQ(n.Shown, c.shown) << c.text;
  }
  // Reading either way, a value takes the machine's separator.
  EXPECT_EQ(parser.DetectFormat("1.234"), nfNormal);
  // A nested scope changes the machine separator to a comma, and a parser created inside it reads
  // the same "1.234" as nfNethedland.
  TScopedLocale comma(LocaleWithSeparator(","));
  EXPECT_EQ(TNumberFormatParser().DetectFormat("1.234"), nfNethedland);
}

// The inner point locale does not affect a parser built earlier, which keeps the comma for both
// its reported separator and its DB output.
TEST(NumberFormatParser, SeparatorIsTakenWhenCreated) {
  TScopedLocale comma(LocaleWithSeparator(","));
  TNumberFormatParser parser;
  {
    TScopedLocale point(LocaleWithSeparator("."));
    EXPECT_EQ(parser.DecimalSeparator(), ",");
    EXPECT_EQ(parser.Normalize("2.5", TNumberFormat::nfNormal, "DB"), "2,5");
  }
}

// NumberFormatName must follow the enum's order, from value 0 through 7.
TEST(NumberFormatParser, FormatNamesInOrder) {
  const char* names[] = {"nfUndefined", "nfNethedland", "nfBoolean",    "nfHex",
                         "nfDollar",    "nfNumberInt",  "nfNumberLong", "nfNormal"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(NumberFormatName(static_cast<TNumberFormat>(i)), names[i]);
}

// nfUndefined is normalised with the nfNormal rules: the comma is taken as a group separator and
// dropped.
TEST(NumberFormatParser, UndefinedNormalizesAsNormal) {
  TScopedLocale locale(LocaleWithSeparator("."));
  TNumberFormatParser parser;
  EXPECT_EQ(parser.Normalize("1,234.5", TNumberFormat::nfUndefined, "DB"), "1234.5");
}

// Seventeen hex digits are still detected as hex, but Normalize rejects the value. The
// EConvertError message quotes the text with a "$" prefix.
TEST(NumberFormatParser, HexTooLongFailsWithIntegerError) {
  TScopedLocale locale(LocaleWithSeparator("."));
  TNumberFormatParser parser;
  const std::string seventeen = "1FFFFFFFFFFFFFFFF";
  EXPECT_EQ(parser.DetectFormat(seventeen), TNumberFormat::nfHex);
  try {
    parser.Normalize(seventeen, TNumberFormat::nfHex, "DB");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'$1FFFFFFFFFFFFFFFF' is not a valid integer value");
  }
  // Leading zeros do not count against the 64 bits.
  EXPECT_EQ(parser.Normalize("0000000000000000FF", TNumberFormat::nfHex, "SQL"), "255");
}

// Empty text, a sign, a decimal point, a non-hex letter and a leading blank all throw under nfHex.
// Lower-case hex digits are accepted.
TEST(NumberFormatParser, HexFormatAppliedToOtherTextsFails) {
  // A column's notation is detected once; later values may not fit it.
  TScopedLocale locale(LocaleWithSeparator("."));
  TNumberFormatParser parser;
  for (const char* text : {"", "12.5", "-FF", "G1", " FF"})
    EXPECT_THROW(parser.Normalize(text, TNumberFormat::nfHex, "DB"), EConvertError) << text;
  EXPECT_EQ(parser.Normalize("ff", TNumberFormat::nfHex, "DB"), "255");
}

// A 100 KiB run of digits passes through nfNormal unchanged. The same length in hex letters is
// detected as hex but throws when normalised. For 20000 copies of "1,234" run together, the check
// is only that SQL output contains no comma.
TEST(NumberFormatParser, HugeValuesPassThrough) {
  TScopedLocale locale(LocaleWithSeparator("."));
  TNumberFormatParser parser;
  std::string digits(100 * 1024, '7');
  EXPECT_EQ(parser.DetectFormat(digits), TNumberFormat::nfNormal);
  EXPECT_EQ(parser.Normalize(digits, TNumberFormat::nfNormal, "DB"), digits);
  std::string hex(100 * 1024, 'A');
  EXPECT_EQ(parser.DetectFormat(hex), TNumberFormat::nfHex);
  EXPECT_THROW(parser.Normalize(hex, TNumberFormat::nfHex, "DB"), EConvertError);
  std::string grouped;
  for (int i = 0; i < 20000; ++i) grouped += "1,234";
  EXPECT_EQ(parser.Normalize(grouped, parser.DetectFormat(grouped), "SQL").find(','), std::string::npos);
}

TEST(NumberFormatParser, InvalidUtf8PassesThroughUnchanged) {
  TScopedLocale locale(LocaleWithSeparator("."));
  TNumberFormatParser parser;
  const std::string bad = "12\xFF\xFE";
  // Bytes that are not valid UTF-8 do not stop detection and are copied through unchanged.
  EXPECT_EQ(parser.DetectFormat(bad), TNumberFormat::nfNormal);
  EXPECT_EQ(parser.Normalize(bad, TNumberFormat::nfNormal, "DB"), bad);
  // A lone lead byte after a comma is counted without reading past the end.
  EXPECT_EQ(parser.DetectFormat("1,\xE2"), TNumberFormat::nfNethedland);
}

struct FloatCase {
  double value;
  const char* text;
};

// General format keeps up to fifteen significant digits: 123456789012345678 rounds to
// "1.23456789012346E17". 0.00001 is still written out in full, while 0.000001 switches to "1E-6".
// The second argument replaces the decimal point, as in "1,5E20".
TEST(FloatToText, GeneralFormatFifteenDigits) {
  const FloatCase cases[] = {
      {0, "0"},           {255, "255"},           {-1, "-1"},          {0.5, "0.5"},
      {2958466, "2958466"}, {1e20, "1E20"},       {1.5e20, "1.5E20"},  {123456789012345678.0, "1.23456789012346E17"},
      {0.0001, "0.0001"}, {0.00001, "0.00001"}, {0.000001, "1E-6"},      {-2.5e-7, "-2.5E-7"}, {1234.5678, "1234.5678"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.value, "."), c.text) << c.value;
  EXPECT_EQ(FloatToText(1.5e20, ","), "1,5E20");
}

}  // namespace
}  // namespace tabulon
