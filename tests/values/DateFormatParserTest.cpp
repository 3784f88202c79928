// Date parsing: values rewritten for SQLite, serials, column detection, the
// format list and the virtual slots, ParseDateTime, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/RttiUtil.h"
#include "platform/Locale.h"
#include "values/ConvertError.h"
#include "values/DateFormatParser.h"
#include "values/SqliteDateFormatParser.h"

namespace tabulon {
namespace {

// Locale info shaped like a German desktop: a decimal comma, a dot for thousands, vorm. and nachm.
// as the AM and PM markers, and month abbreviations whose March carries a UTF-8 umlaut.
TLocaleInfo GermanLocale() {
  TLocaleInfo info;
  info.DecimalSeparator = ",";
  info.ThousandSeparator = ".";
  info.TimeAMString = "vorm.";
  info.TimePMString = "nachm.";
  info.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  return info;
}

// Splits a TDateTime into calendar and clock fields for printing.
TDateTimeParts Decoded(TDateTime value) { return DecodeDateTime(value); }

// Prints date part, time part, then a dot and the milliseconds unpadded: 670 ms reads .670 and
// zero reads .0.
std::string PartsText(const TDateTimeParts& p) {
  return FormatDatePart(p) + " " + FormatTimePart(p) + "." + std::to_string(p.MilliSecond);
}

// option is a layout name or detect per record, value is the raw field, and expected is the text
// ParseValue must return.
struct ParseCase {
  const char* option;
  const char* value;
  const char* expected;
};

// Failure output shows the raw value and the option it was parsed with.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "[" << c.value << "] as \"" << c.option << "\""; }

// Each parameterised case runs while a default-constructed TLocaleInfo is in force for the
// fixture's lifetime. Month words and AM/PM markers therefore come from those defaults.
class SqliteParseTest : public testing::TestWithParam<ParseCase> {
 protected:
  TScopedLocale locale_{TLocaleInfo{}};
};

// A new parser per case, so no option used by an earlier case is in play.
TEST_P(SqliteParseTest, ParseValue) {
  TSqliteDateFormatParser parser;
  EXPECT_EQ(parser.ParseValue(GetParam().value, GetParam().option), GetParam().expected);
}

// Output is text of the form yyyy-mm-dd hh:mm:ss, with any fraction digits kept as written. Month,
// day and clock fields are padded to two digits. Time-zone offsets are dropped, not applied:
// 10:00:00 +0100 stays 10:00:00. 12 AM becomes hour 00, and 12 PM stays 12. Option names match
// without regard to case. Values that fit neither the option's layout nor any detected one come
// back only trimmed.
const ParseCase kSqliteCases[] = {
    // Documented examples.
    {"yyyy-mm-dd hh24:mi:ss", "2020-01-02 03:04:05", "2020-01-02 03:04:05"},
    {"mm/dd/yyyy", "1/2/2020", "2020-01-02"},
    {"dd mon yyyy", "05 Feb 2020", "2020-02-05"},
    {"yyyymmdd", "19991231", "1999-12-31"},
    {"yyyymmdd", "20991231", "2099-12-31"},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 03:04:05.67", "2020-01-02 03:04:05.67"},
    {"mm/dd/yy hh:mi:ss AM", "12/31/20 11:59:00 PM", "2020-12-31 23:59:00"},
    {"hh24:mi:ss AM", "12:30:00 PM", "12:30:00"},
    {"hh24:mi:ss AM", "12:30:00 AM", "00:30:00"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Tue, 05 Feb 2019 10:00:00 +0100", "2019-02-05 10:00:00"},
    {"Excel Date", "43831", "2020-01-01"},
    {"Excel DateTime", "43831.5", "2020-01-01 12:00:00"},
    {"Excel Time", "0.25", "06:00:00"},
    {"dd-mm-yy hh24:mi", "25-12-20 10:30", "2020-12-25 10:30"},
    // The same values detected one by one.
    {"detect per record", "2020-01-02 03:04:05", "2020-01-02 03:04:05"},
    {"detect per record", "1/2/2020", "2020-01-02"},
    {"Detect Per Record", "05 Feb 2020", "2020-02-05"},
    {"detect per record", "19991231", "1999-12-31"},
    {"detect per record", "2020-01-02 03:04:05.67", "2020-01-02 03:04:05.67"},
    {"detect per record", "12/31/20 11:59:00 PM", "2020-12-31 23:59:00"},
    {"detect per record", "Tue, 05 Feb 2019 10:00:00 +0100", "2019-02-05 10:00:00"},
    {"detect per record", "43831", "2020-01-01"},
    {"detect per record", "43831.5", "2020-01-01 12:00:00"},
    {"detect per record", "0.25", "06:00:00"},
    {"detect per record", "25-12-20 10:30", "2020-12-25 10:30"},
    {"detect per record", "\"43831\"", "2020-01-01"},
    {"detect per record", "hello", "hello"},
    {"detect per record", "18991231", "18991231"},
    // Further layouts.
    {"dd/mon/yyyy:hh24:mi:ss TZR", "10/Oct/2000:13:55:36 -0700", "2000-10-10 13:55:36"},
    {"mon dd yyyy hh:miAM", "Jan 5 2020 10:30PM", "2020-01-05 22:30"},
    {"mon dd yyyy hh:mi:ss:fffAM", "Jan 5 2020 12:30:15:123AM", "2020-01-05 00:30:15.123"},
    {"yyyy/mm/dd AM hh:mi:ss", "2020/01/02 PM 03:04:05", "2020-01-02 15:04:05"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Tue Feb 05 2019 10:00:00 GMT+0100", "2019-02-05 10:00:00"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Tue Feb 05 10:00:00 +0100 2019", "2019-02-05 10:00:00"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-02T03:04:05.678Z", "2020-01-02 03:04:05.678"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 03:04:05.123456789", "2020-01-02 03:04:05.123456789"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2020-12-31 23:59:00 UTC", "2020-12-31 23:59:00"},
    {"yyyymmddhh24miss", "20200102030405", "2020-01-02 03:04:05"},
    {"yy.mm.dd", "20.01.02", "2020-01-02"},
    {"dd.mm.yyyy.", "13.01.2020.", "2020-01-13"},
    {"hh24:mi:ss", "13:45:00", "13:45:00"},
    {"yyyy-mm", "2020-01", "2020-01"},
    {"MM/DD/YYYY", "1/2/2020", "2020-01-02"},
    // Every part but the year and the fraction gets its two digits.
    {"dd.mm.yyyy", "1.2.1975", "1975-02-01"},
    {"mm/dd/yyyy hh:mi:ss AM", "1/2/2020 1:05:09 PM", "2020-01-02 13:05:09"},
    {"mm/dd/yyyy hh:mi:ss AM", "1/2/2020 12:5:9 AM", "2020-01-02 00:05:09"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2020-1-2 3:4:5.5", "2020-01-02 03:04:05.5"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2020-1-2 3:4:5.123456", "2020-01-02 03:04:05.123456"},
    {"yyyy-mm-dd hh24:mi", "2020-10-1 9:07", "2020-10-01 09:07"},
    {"hh24:mi:ss", "9:5:7", "09:05:07"},
    {"yyyy/mm/dd", "2020/1/2", "2020-01-02"},
    {"mon dd, yyyy", "Feb 5, 2020", "2020-02-05"},
    {"dd/mm/yy", "5/2/20", "2020-02-05"},
    // Values that stay as they are (only trimmed).
    {"yyyymm", "202001", "202001"},
    {"ISODate", "ISODate(\"2020-01-02\")", "ISODate(\"2020-01-02\")"},
    {"Auto Detect", "2020-01-02", "2020-01-02"},
    {"mm/dd/yyyy", "2020-01-02", "2020-01-02"},
    {"dd mon yyyy", "05 Feb 2020 extra ", "05 Feb 2020 extra"},
    {"", "abc", "abc"},
    {"no such layout", " abc ", "abc"},
    {"yyyy-mm-dd", "", ""},
    {"yyyy-mm-ddThh24:mi:ss", "2020-01-02t03:04:05", "2020-01-02t03:04:05"},
    // Serials.
    {"Excel Date", "abc", "abc"},
    {"Excel Date", " '43831' ", "2020-01-01"},
    {"Excel DateTime", "43831.999999999", "2020-01-02 00:00:00"},
    {"Excel DateTime", "2958465.5", "9999-12-31 12:00:00"},
    {"Excel Date", "1", "1899-12-31"},
    {"Excel Time", "0.5000001", "12:00:00"},
    {"Excel Date", "nan", "nan"},
    {"Excel Date", "1e3", "1902-09-26"},
};

// Serial days count from 1899-12-30, so 1 is 1899-12-31 and 43831 is 2020-01-01. 1e3 is read as
// 1000 days, giving 1902-09-26. 2958465 is the last accepted day (9999-12-31). A fraction that
// rounds to a whole day carries into the next date. Text that is no number, such as abc or nan, is
// returned unchanged.
INSTANTIATE_TEST_SUITE_P(Values, SqliteParseTest, testing::ValuesIn(kSqliteCases));

// The base parser converts no layouts. Layout values return untouched, not even trimmed. Serial
// options, and a serial met under detect per record, are still turned into dates.
TEST(DateFormatParser, BaseConvertsOnlySerials) {
  TScopedLocale locale{TLocaleInfo{}};
  TDateFormatParser parser;
  EXPECT_TRUE(parser.ConvertibleFormats().empty());
  EXPECT_EQ(parser.ParseValue("2020-01-02 03:04:05", "yyyy-mm-dd hh24:mi:ss"), "2020-01-02 03:04:05");
  EXPECT_EQ(parser.ParseValue(" 1/2/2020 ", "mm/dd/yyyy"), " 1/2/2020 ");
  EXPECT_EQ(parser.ParseValue("43831.5", "Excel DateTime"), "2020-01-01 12:00:00");
  EXPECT_EQ(parser.ParseValue("43831", "detect per record"), "2020-01-01");
}

TEST(DateFormatParser, SqliteConvertibleFormats) {
  TSqliteDateFormatParser parser;
  const auto& formats = parser.ConvertibleFormats();
  // 84 is the 88 table rows less yyyymm and the three serial rows. ISODate counts as convertible
  // although its values pass through ParseValue unchanged. The list keeps table order from the
  // first row to the last.
  EXPECT_EQ(formats.size(), 84u);
  for (const char* excluded : {"yyyymm", "Excel Time", "Excel Date", "Excel DateTime"})
    EXPECT_FALSE(parser.IsConvertible(excluded)) << excluded;
  EXPECT_TRUE(parser.IsConvertible("ISODate"));
  EXPECT_TRUE(parser.IsConvertible("yyyy-mm"));
  EXPECT_EQ(formats.front(), "dd/mon/yyyy:hh24:mi:ss TZR");
  EXPECT_EQ(formats.back(), "yyyy-mm-dd hh24:mi:ss UTC");
}

// A serial beyond the last accepted day throws EConvertError. Its message quotes the number as
// reformatted, not as typed: 1e300 appears as 1E300. A large negative value fails the same way
// under Excel Time.
TEST(DateFormatParser, SerialTooLargeForADate) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  struct {
    const char* option;
    const char* value;
    const char* message;
  } cases[] = {
      {"Excel Date", "3000000", "'3000000' is not a valid date and time"},
      {"Excel DateTime", "2958466.5", "'2958466.5' is not a valid date and time"},
      {"Excel Date", "1e300", "'1E300' is not a valid date and time"},
      {"Excel Time", "-700000", "'-700000' is not a valid date and time"},
  };
  // A case that returns instead of throwing is recorded as a failure, and the loop goes on to the
  // next case.
  for (const auto& c : cases) {
    try {
      parser.ParseValue(c.value, c.option);
      ADD_FAILURE() << c.value << ": no error";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The parser keeps working after a failed value.
  EXPECT_EQ(parser.ParseValue("43831", "Excel Date"), "2020-01-01");
}

// With a decimal-comma locale, both 43831,5 and 43831.5 read as noon of 2020-01-01. Detection
// still picks Excel Time for 0.25 with its dot.
TEST(DateFormatParser, SerialsOnADecimalCommaMachine) {
  TScopedLocale locale(GermanLocale());
  TSqliteDateFormatParser parser;
  EXPECT_EQ(parser.ParseValue("43831,5", "Excel DateTime"), "2020-01-01 12:00:00");
  EXPECT_EQ(parser.ParseValue("43831.5", "Excel DateTime"), "2020-01-01 12:00:00");
  EXPECT_EQ(parser.ParseValue("0.25", "detect per record"), "06:00:00");
}

// Month words come from the locale's short names, yet English ones such as Mar still resolve.
// AM/PM markers work the same way: nachm. adds 12 hours, vorm. maps hour 12 to 00, and PM is still
// recognised.
TEST(DateFormatParser, LocaleMonthNamesAndMarkers) {
  TScopedLocale locale(GermanLocale());
  TSqliteDateFormatParser parser;
  EXPECT_EQ(parser.ParseValue("05 Mai 2020", "dd mon yyyy"), "2020-05-05");
  EXPECT_EQ(parser.ParseValue("05 M\xC3\xA4r 2020", "dd mon yyyy"), "2020-03-05");
  EXPECT_EQ(parser.ParseValue("05 Dez 2020", "detect per record"), "2020-12-05");
  EXPECT_EQ(parser.ParseValue("05 Mar 2020", "dd mon yyyy"), "2020-03-05");
  EXPECT_EQ(parser.ParseValue("12/31/20 11:59:00 nachm.", "mm/dd/yy hh:mi:ss AM"), "2020-12-31 23:59:00");
  EXPECT_EQ(parser.ParseValue("01/01/20 12:15:00 vorm.", "mm/dd/yy hh:mi:ss AM"), "2020-01-01 00:15:00");
  EXPECT_EQ(parser.ParseValue("01/01/20 12:15:00 PM", "mm/dd/yy hh:mi:ss AM"), "2020-01-01 12:15:00");
  // A month word that names no month is kept as written, lower-cased.
  EXPECT_EQ(parser.ParseValue("05 Foo 2020", "dd mon yyyy"), "2020-foo-05");
}

// Markers made of multi-byte UTF-8 characters are found in two places. Detection picks the table's
// AM-marker row for the value, and parsing turns 03 into 15 after the afternoon marker.
TEST(DateFormatParser, ChineseMarkers) {
  TLocaleInfo info;
  info.TimeAMString = "\xE4\xB8\x8A\xE5\x8D\x88";  // morning
  info.TimePMString = "\xE4\xB8\x8B\xE5\x8D\x88";  // afternoon
  TScopedLocale locale(info);
  TSqliteDateFormatParser parser;
  const std::string afternoon = "2020/01/02 \xE4\xB8\x8B\xE5\x8D\x88 03:04:05";
  EXPECT_EQ(parser.DetectFormat(afternoon), "yyyy/mm/dd AM hh:mi:ss");
  EXPECT_EQ(parser.ParseValue(afternoon, "yyyy/mm/dd AM hh:mi:ss"), "2020-01-02 15:04:05");
}

// FormatList is Auto Detect followed by all 88 row names in table order, 89 entries. An
// undetectable value gets the default layout as its target. AdjustValue returns its input as is,
// spaces included.
TEST(DateFormatParser, DefaultFormatListAndTargetFormats) {
  TSqliteDateFormatParser parser;
  EXPECT_EQ(parser.DefaultFormat(), "yyyy-mm-dd hh24:mi:ss");
  auto list = parser.FormatList();
  ASSERT_EQ(list.size(), 89u);
  EXPECT_EQ(list[0], "Auto Detect");
  for (size_t i = 0; i < 88; ++i) EXPECT_EQ(list[i + 1], TDateFormatDetector::Rows()[i].FormatName);
  EXPECT_EQ(parser.DetectTargetFormat("2020-01-02"), "yyyy-mm-dd");
  EXPECT_EQ(parser.DetectTargetFormat("not a date"), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(parser.AdjustValue(" 2020-01-02 "), " 2020-01-02 ");
}

// A kind that shows format names its own way, to see the slots at work.
class TBracketDateFormatParser : public TSqliteDateFormatParser {
 public:
  // Wraps each layout name in brackets, so the test can tell which answers pass through
  // ToTargetFormat and which stay raw.
  std::string ToTargetFormat(const std::string& format) const override { return "[" + format + "]"; }
};

// Names handed out by DefaultFormat, FormatList, DetectTargetFormat and DetectColumnFormat come
// back bracketed, while DetectFormat and DetectColumnFormatRaw stay raw. ParseValue and
// ParseDateTime accept a layout under either name. FormatList()[3] is table row 2, because Auto
// Detect takes index 0.
TEST(DateFormatParser, TargetNamesResolveToTheirLayouts) {
  TScopedLocale locale{TLocaleInfo{}};
  TBracketDateFormatParser parser;
  EXPECT_EQ(parser.DefaultFormat(), "[yyyy-mm-dd hh24:mi:ss]");
  EXPECT_EQ(parser.FormatList()[3], "[mm/dd/yyyy]");
  EXPECT_EQ(parser.ParseValue("1/2/2020", "[mm/dd/yyyy]"), "2020-01-02");
  EXPECT_EQ(parser.ParseValue("1/2/2020", "mm/dd/yyyy"), "2020-01-02");
  EXPECT_EQ(parser.ParseValue("43831", "[Excel Date]"), "2020-01-01");
  EXPECT_EQ(parser.DetectTargetFormat("1/2/2020"), "[mm/dd/yyyy]");
  EXPECT_EQ(parser.DetectFormat("1/2/2020"), "mm/dd/yyyy");
  TSampleRows rows = {{"1/2/2020"}};
  EXPECT_EQ(parser.DetectColumnFormat(rows, 0), "[mm/dd/yyyy]");
  EXPECT_EQ(parser.DetectColumnFormatRaw(rows, 0), "mm/dd/yyyy");
  // An undetectable column and a column whose layout equals the default both give the bracketed
  // default.
  EXPECT_EQ(parser.DetectColumnFormat({{"x"}}, 0), "[yyyy-mm-dd hh24:mi:ss]");
  EXPECT_EQ(parser.DetectColumnFormat({{"2020-01-02 03:04:05"}}, 0), "[yyyy-mm-dd hh24:mi:ss]");
  EXPECT_EQ(parser.ParseDateTime("1/2/2020", "[mm/dd/yyyy]"), EncodeDateTime({2020, 1, 2, 0, 0, 0, 0}));
}

// detected is what DetectColumnFormat must answer and raw what DetectColumnFormatRaw must answer.
// column may lie outside the rows or be negative.
struct ColumnCase {
  const char* name;
  TSampleRows rows;
  int column;
  const char* detected;  // DetectColumnFormat
  const char* raw;       // DetectColumnFormatRaw
};

// The cases show the column rules. Empty cells and rows too short for the column are skipped. The
// last remaining value decides, even over an earlier value that fits another layout.
// DetectColumnFormat also skips N/A in any letter case, while the raw form does not. An
// undetectable last value gives the default. With nothing to look at, the raw answer is the
// upper-case CANNOT DETECT, unlike the Cannot Detect of an unmatched value.
TEST(DateFormatParser, ColumnDetection) {
  const ColumnCase cases[] = {
      {"LastNotApplicableSkipped", {{"a", "01/02/2020"}, {"b", "13/02/2020"}, {"c", "N/A"}}, 1, "dd/mm/yyyy",
       "Cannot Detect"},
      {"NotApplicableAnyCase", {{"2020-01-02"}, {"n/a"}}, 0, "yyyy-mm-dd", "Cannot Detect"},
      {"LastValueDecides", {{"13/02/2020"}, {"01/02/2020"}}, 0, "mm/dd/yyyy", "mm/dd/yyyy"},
      {"EmptyValuesSkipped", {{"2020-01-02"}, {""}}, 0, "yyyy-mm-dd", "yyyy-mm-dd"},
      {"NoRows", {}, 0, "yyyy-mm-dd hh24:mi:ss", "CANNOT DETECT"},
      {"NoSuchColumn", {{"2020-01-02"}}, 1, "yyyy-mm-dd hh24:mi:ss", "CANNOT DETECT"},
      {"NegativeColumn", {{"2020-01-02"}}, -1, "yyyy-mm-dd hh24:mi:ss", "CANNOT DETECT"},
      {"AllEmpty", {{""}, {""}}, 0, "yyyy-mm-dd hh24:mi:ss", "CANNOT DETECT"},
      {"Undetectable", {{"2020-01-02"}, {"soon"}}, 0, "yyyy-mm-dd hh24:mi:ss", "Cannot Detect"},
      {"ShortLaterRow", {{"x", "2020-01-02"}, {"y"}}, 1, "yyyy-mm-dd", "yyyy-mm-dd"},
  };
  // One parser serves every case in turn.
  TSqliteDateFormatParser parser;
  for (const auto& c : cases) {
    EXPECT_EQ(parser.DetectColumnFormat(c.rows, c.column), c.detected) << c.name;
    EXPECT_EQ(parser.DetectColumnFormatRaw(c.rows, c.column), c.raw) << c.name;
  }
}

// ParseDateTime builds a TDateTime. Fractions become milliseconds: .67 is 670 and nine digits are
// cut to 123. Time-only layouts take 1900-01-01, and yyyy-mm takes day 1. An unmatched value or an
// unknown layout gives 1900-01-01 midnight without an error. Excel Time 0.25 instead lands on
// 1899-12-30, serial day zero.
TEST(DateFormatParser, ParseDateTime) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  struct {
    const char* value;
    const char* format;
    const char* expected;
  } cases[] = {
      {"2020-01-02 03:04:05.67", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 03:04:05.670"},
      {"2020-01-02 03:04:05.6", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-02 03:04:05.600"},
      {"2020-01-02 03:04:05.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 03:04:05.123"},
      {"05 Feb 2020", "dd mon yyyy", "2020-02-05 00:00:00.0"},
      {"12:30:00 AM", "hh24:mi:ss AM", "1900-01-01 00:30:00.0"},
      {"12/31/20 11:59:00 PM", "mm/dd/yy hh:mi:ss AM", "2020-12-31 23:59:00.0"},
      {"Tue, 05 Feb 2019 10:00:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", "2019-02-05 10:00:00.0"},
      {"19991231", "yyyymmdd", "1999-12-31 00:00:00.0"},
      {"2020-01", "yyyy-mm", "2020-01-01 00:00:00.0"},
      {"not a date", "yyyy-mm-dd", "1900-01-01 00:00:00.0"},
      {"2020-01-02", "no such layout", "1900-01-01 00:00:00.0"},
      {"43831.5", "Excel DateTime", "2020-01-01 12:00:00.0"},
      {"0.25", "Excel Time", "1899-12-30 06:00:00.0"},
      {"abc", "Excel Date", "1900-01-01 00:00:00.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PartsText(Decoded(parser.ParseDateTime(c.value, c.format))), c.expected) << c.value;
}

// Values that fit a layout's pattern but name no real moment throw EConvertError quoting the
// decoded fields unpadded, as y-m-d h:m:s.ms. 2021 is no leap year, April has 30 days, and month,
// day and year 0 are out of range. Hour 24 passes the pattern but not the clock. An unknown month
// word fails as a non-integer instead.
TEST(DateFormatParser, ParseDateTimeOutOfRange) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  struct {
    const char* value;
    const char* format;
    const char* message;
  } cases[] = {
      {"2021-02-29", "yyyy-mm-dd", "'2021-2-29 0:0:0.0' is not a valid date and time"},
      {"31/04/2020", "dd/mm/yyyy", "'2020-4-31 0:0:0.0' is not a valid date and time"},
      {"2020-00-10", "yyyy-mm-dd", "'2020-0-10 0:0:0.0' is not a valid date and time"},
      {"0000-01-01", "yyyy-mm-dd", "'0-1-1 0:0:0.0' is not a valid date and time"},
      {"24:00:00", "hh24:mi:ss", "'1900-1-1 24:0:0.0' is not a valid date and time"},
      {"2020-01-00", "yyyy-mm-dd", "'2020-1-0 0:0:0.0' is not a valid date and time"},
      {"05 Foo 2020", "dd mon yyyy", "'foo' is not a valid integer value"},
      {"3000000", "Excel Date", "'3000000' is not a valid date and time"},
  };
  // Each case must throw, and its message is compared exactly.
  for (const auto& c : cases) {
    try {
      parser.ParseDateTime(c.value, c.format);
      ADD_FAILURE() << c.value << ": no error";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // ParseValue only rewrites text: the same value passes.
  EXPECT_EQ(parser.ParseValue("2021-02-29", "yyyy-mm-dd"), "2021-02-29");
}

// Long inputs that fit no layout come back unchanged from ParseValue under every option.
// ParseDateTime gives them the value of default-constructed parts.
TEST(DateFormatParser, HugeValuesPassUnchanged) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  const size_t size = 100 * 1024;
  const std::string values[] = {
      std::string(size, '9'),
      "05 " + std::string(size, 'A') + " 2020x",
      "1" + std::string(size, ' ') + "x",
      "2020-01-02 03:04:05." + std::string(size, '1'),
  };
  for (const auto& v : values) {
    for (const char* option : {"detect per record", "dd mon yyyy", "yyyy-mm-dd hh24:mi:ss.fff", "mm/dd/yyyy"})
      EXPECT_EQ(parser.ParseValue(v, option), v) << option;
    EXPECT_EQ(parser.ParseDateTime(v, "dd mon yyyy"), EncodeDateTime({}));
  }
  // A value this long that fits a layout is converted.
  std::string spaced = "05" + std::string(size, ' ') + "Feb 2020";
  // Converts because the \s+ between day and month word absorbs the whole run of spaces.
  EXPECT_EQ(parser.ParseValue(spaced, "dd mon yyyy"), "2020-02-05");
  // Under an explicit Excel Date option the 102400 nines are read as a serial far past the last
  // day, so this throws instead of passing through.
  EXPECT_THROW(parser.ParseValue(std::string(size, '9'), "Excel Date"), EConvertError);
}

TEST(DateFormatParser, InvalidUtf8PassesUnchanged) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  // Malformed UTF-8 is never converted, under any option: a stray 0xFF, a lone Latin-1 byte, a
  // truncated lead byte, an encoded surrogate. Each string is copied into v.
  for (const std::string v : {"2020-01-02\xFF", "05 F\xE9v 2020", "\xC3", "12/31/20 11:59:00 P\xED\xA0\x80"}) {
    for (const char* option : {"detect per record", "yyyy-mm-dd", "dd mon yyyy", "mm/dd/yy hh:mi:ss AM"})
      EXPECT_EQ(parser.ParseValue(v, option), v) << option;
    EXPECT_EQ(parser.ParseDateTime(v, "yyyy-mm-dd"), EncodeDateTime({}));
  }
}

// Switching layouts on every call must still parse each value by its own option. 1/2/2020 is
// January 2 as mm/dd/yyyy and February 1 as dd/mm/yyyy.
TEST(DateFormatParser, AlternatingOptionsKeepTheirLayouts) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(parser.ParseValue("1/2/2020", "mm/dd/yyyy"), "2020-01-02");
    EXPECT_EQ(parser.ParseValue("1/2/2020", "dd/mm/yyyy"), "2020-02-01");
    EXPECT_EQ(parser.ParseValue("43831", "Excel Date"), "2020-01-01");
  }
  // Many distinct options (a caller misusing the option) stay correct.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(parser.ParseValue("x", "option " + std::to_string(i)), "x");
  // After 200 distinct unknown options, a known option still converts.
  EXPECT_EQ(parser.ParseValue("1/2/2020", "mm/dd/yyyy"), "2020-01-02");
}

// CreateDateFormatParser builds the class registered for a kind. SQLite gives
// TSqliteDateFormatParser, and the empty kind gives the base class. An unknown kind throws EError
// naming the class it looked for, built as U<kind>DateFormatParser.T<kind>DateFormatParser.
TEST(DateFormatParser, RegisteredForItsKind) {
  auto sqlite = CreateDateFormatParser("SQLite");
  ASSERT_NE(sqlite, nullptr);
  EXPECT_EQ(sqlite->ClassName(), "TSqliteDateFormatParser");
  EXPECT_TRUE(TRttiUtil::IsRegistered("USqliteDateFormatParser.TSqliteDateFormatParser"));
  auto base = CreateDateFormatParser("");
  EXPECT_EQ(base->ClassName(), "TDateFormatParser");
  try {
    CreateDateFormatParser("Oracle");
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UOracleDateFormatParser.TOracleDateFormatParser");
  }
}

}  // namespace
}  // namespace tabulon
