// The date layout table: its order and names, the patterns its rule builds, and
// the layout detected for a value of every row.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/DateFormatDetector.h"

namespace tabulon {
namespace {

// The 85 layout names in their documented order.
const char* const kDocumentedLayouts[] = {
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
    "yyyy-mm-dd hh24:mi:ss UTC"};

// The table holds 88 rows: the 85 documented layouts in the order of kDocumentedLayouts, then the
// three serial-number rows. Row index i is zero-based, but the streamed message reports i + 1, so
// a mismatch at index 40 prints row 41.
TEST(DateFormatDetector, TableOrderAndNames) {
  const auto& rows = TDateFormatDetector::Rows();
  // ASSERT rather than EXPECT, so a short table ends the test before the loops below index past
  // its end.
  ASSERT_EQ(rows.size(), 88u);
  for (size_t i = 0; i < 85; ++i) EXPECT_EQ(rows[i].FormatName, kDocumentedLayouts[i]) << "row " << i + 1;
  EXPECT_EQ(rows[85].FormatName, "Excel Time");
  EXPECT_EQ(rows[86].FormatName, "Excel Date");
  EXPECT_EQ(rows[87].FormatName, "Excel DateTime");
}

// Names are compared after ASCII lower-casing, so two rows differing only in letter case would
// make insert report a duplicate. RowOf follows the same rule: "YYYY-MM-DD" finds index 40, the
// 41st documented name, and "excel date" finds 86.
TEST(DateFormatDetector, NamesAreUniqueWithoutRegardToCase) {
  std::set<std::string> seen;
  for (const auto& row : TDateFormatDetector::Rows()) EXPECT_TRUE(seen.insert(AsciiLower(row.FormatName)).second);
  EXPECT_EQ(TDateFormatDetector::RowOf("YYYY-MM-DD"), 40);
  EXPECT_EQ(TDateFormatDetector::RowOf("excel date"), 86);
  // Auto Detect is not one of the 88 row names, so RowOf answers -1.
  EXPECT_EQ(TDateFormatDetector::RowOf("Auto Detect"), -1);
}

// One expected regular expression per layout name; a null pattern means the name must not be a row
// at all.
struct PatternCase {
  const char* format;
  const char* pattern;
};

// The patterns show the building rule. yyyy becomes (\d{4}), and a separated month or day allows
// one digit through 0?. yymmdd, yyyymmdd and yyyy-mm demand two-digit months through 0[0-9].
// yyyymmdd also limits the century to 19 or 20, which is why 18991231 is not detected. In the
// timed yyyy.mm.dd row the dots stay unescaped, so they match any character; the 2020x01x02
// detection case below depends on that. ISODate and the three serial rows carry fixed patterns
// rather than built ones.
TEST(DateFormatDetector, PatternsFollowTheRuleAndItsExceptions) {
  const PatternCase cases[] = {
      {"mm/dd/yyyy", R"(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})$)"},
      {"yyyy-mm", R"(^(\d{4})-(1[0-2]|0[0-9])$)"},
      {"yymmdd", R"(^(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)"},
      {"yyyymmdd", R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)"},
      {"yyyy.mm.dd hh24:mi:ss.fff",
       R"(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)"},
      {"yyyy.mm.dd", R"(^(\d{4})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)"},
      {"yyyy-mm-dd hh24:mi:ss.f",
       R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)$)"},
      {"mon dd yyyy hh:miAM",
       R"(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])([^\d\s]*)$)"},
      {"dy, dd mon yyyy hh24:mi:ss TZR",
       R"(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)"},
      {"yyyy-mm-dd hh24:mi:ss UTC",
       R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(UTC)$)"},
      {"yyyy-mm-ddThh24:mi:ss.fffffffffZ", nullptr},  // not in the table
      {"ISODate", "^ISODATE"},
      {"Excel Time", R"(^0\.(\d*)$)"},
      {"Excel Date", R"(^(\d{1,5})$)"},
      {"Excel DateTime", R"(^(\d{1,5})\.(\d*)$)"},
  };
  // Names expected to be absent must give -1 and skip the comparison. ASSERT_GE stops the test
  // before a -1 row could be cast and used as an index.
  for (const auto& c : cases) {
    int row = TDateFormatDetector::RowOf(c.format);
    if (!c.pattern) {
      EXPECT_EQ(row, -1) << c.format;
      continue;
    }
    ASSERT_GE(row, 0) << c.format;
    // Pattern is the exact regex text of the row, compared character for character.
    EXPECT_EQ(TDateFormatDetector::Rows()[static_cast<size_t>(row)].Pattern, c.pattern) << c.format;
  }
}

// A token the rule does not know, here qq, makes BuildPattern throw EError. With a group vector,
// it also reports one TDateGroup per capture group: four for hh, mi, ss and ff. Plain hh gets the
// same 0-24 hour pattern as hh24.
TEST(DateFormatDetector, BuildPatternRejectsUnknownTokens) {
  EXPECT_THROW(TDateFormatDetector::BuildPattern("yyyy-qq"), EError);
  std::vector<TDateGroup> groups;
  EXPECT_EQ(TDateFormatDetector::BuildPattern("hh:mi:ss.ff", &groups),
            R"(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{2})$)");
  // The two-digit fraction shares its text with YEAR_2_REG but is a fraction.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[3], TDateGroup::dgFraction);
}

// A sample value and the layout name DetectFormat must answer for it.
struct DetectCase {
  const char* value;
  const char* format;
};

// Lets GoogleTest print a parameter as its bracketed value in failure output, so leading
// whitespace and the empty value stay visible.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << "[" << c.value << "]"; }

class DetectTest : public testing::TestWithParam<DetectCase> {};

// A fresh detector per case. A value that matches no row answers the name Cannot Detect.
TEST_P(DetectTest, DetectsLayout) {
  TDateFormatDetector detector;
  EXPECT_EQ(detector.DetectFormat(GetParam().value), GetParam().format);
}

// One value for every row, in table order, then the documented examples and
// the preparation of the value.
const DetectCase kDetectCases[] = {
    {"10/Oct/2000:13:55:36 -0700", "dd/mon/yyyy:hh24:mi:ss TZR"},
    {"Jan 5 2020 10:30AM", "mon dd yyyy hh:miAM"},
    {"01/02/2020", "mm/dd/yyyy"},
    {"2020.01.02", "yyyy.mm.dd"},
    {"13/02/2020", "dd/mm/yyyy"},
    {"13.02.2020", "dd.mm.yyyy"},
    {"13-02-2020", "dd-mm-yyyy"},
    {"05 Feb 2020", "dd mon yyyy"},
    {"Feb 05, 2020", "mon dd, yyyy"},
    {"13:45:00", "hh24:mi:ss"},
    {"Jan 5 2020 10:30:15:123PM", "mon dd yyyy hh:mi:ss:fffAM"},
    {"02-13-2020", "mm-dd-yyyy"},
    {"2020/02/13", "yyyy/mm/dd"},
    {"19991231", "yyyymmdd"},
    {"20200102030405", "yyyymmddhh24miss"},
    {"05 Feb 2020 10:11:12:123", "dd mon yyyy hh24:mi:ss:fff"},
    {"10:11:12:123", "hh24:mi:ss:fff"},
    {"10:11:12 PM", "hh24:mi:ss AM"},
    {"2020-01-02 03:04:05", "yyyy-mm-dd hh24:mi:ss"},
    {"2020-01-02 03:04", "yyyy-mm-dd hh24:mi"},
    {"20200102 03:04:05", "yyyymmdd hh24:mi:ss"},
    {"2020-01-02 03:04:05.6", "yyyy-mm-dd hh24:mi:ss.f"},
    {"2020-01-02 03:04:05.67", "yyyy-mm-dd hh24:mi:ss.ff"},
    {"2020-01-02 03:04:05.678", "yyyy-mm-dd hh24:mi:ss.fff"},
    {"2020-01-02T03:04:05.678", "yyyy-mm-ddThh24:mi:ss.fff"},
    {"2020.01.02 03:04:05.678", "yyyy.mm.dd hh24:mi:ss.fff"},
    {"2020 01 02 03:04:05", "yyyy mm dd hh24:mi:ss"},
    {"01/02/20", "mm/dd/yy"},
    {"20.01.02", "yy.mm.dd"},
    {"13/01/20", "dd/mm/yy"},
    {"13.01.45", "dd.mm.yy"},
    {"13-01-20", "dd-mm-yy"},
    {"05 Feb 20", "dd mon yy"},
    {"Feb 05, 20", "mon dd, yy"},
    {"02-13-20", "mm-dd-yy"},
    {"45/01/02", "yy/mm/dd"},
    {"200102", "yymmdd"},
    {"202001", "yyyymm"},
    {"2020-01", "yyyy-mm"},
    {"12/31/20 11:59:00 PM", "mm/dd/yy hh:mi:ss AM"},
    {"2020-01-02", "yyyy-mm-dd"},
    {"13/01/2020 10:11:12", "dd/mm/yyyy hh24:mi:ss"},
    {"01.13.2020 10.11.12", "mm.dd.yyyy hh24.mi.ss"},
    {"2020/01/02 10:11", "yyyy/mm/dd hh24:mi"},
    {"13/01/2020 10:11", "dd/mm/yyyy hh24:mi"},
    {"05-Feb-20", "dd-mon-yy"},
    {"2020/01/02 PM 03:04:05", "yyyy/mm/dd AM hh:mi:ss"},
    {"2020-01-02 PM 03:04:05", "yyyy-mm-dd AM hh:mi:ss"},
    {"2020-01-02-03.04.05.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
    {"2020-01-02 03:04:05.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"},
    {"2020-01-02 03:04:05.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"},
    {"2020-01-02 03:04:05.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
    {"2020-01-02 03:04:05.1234567 +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {"2020-01-02 03:04:05.123456+01:00", "yyyy-mm-dd hh24:mi:ss.ffffffTZR"},
    {"Tue, 05 Feb 2019", "dy, dd mon yyyy"},
    {"Tue, 05 Feb 2019 10:00:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"},
    {"Tue Feb 05 2019 10:00:00 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
    {"Tue Feb 05 10:00:00 +0100 2019", "dy mon dd hh24:mi:ss TZR yyyy"},
    {"ISODate(\"2020-01-02T03:04:05Z\")", "ISODate"},
    {"2020-01-02 03:04:05+01:00", "yyyy-mm-dd hh24:mi:ssTZR"},
    {"2020-01-02 03:04:05Z", "yyyy-mm-dd hh24:mi:ssZ"},
    {"2020-01-02T03:04:05Z", "yyyy-mm-ddThh24:mi:ssZ"},
    {"2020-01-02T03:04:05.678Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
    {"2020-01-02T03:04:05.123456Z", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
    {"2020-01-02T03:04:05.123456", "yyyy-mm-ddThh24:mi:ss.ffffff"},
    {"2020-01-02T03:04:05", "yyyy-mm-ddThh24:mi:ss"},
    {"2020-01-02T03:04:05+01:00", "yyyy-mm-ddThh24:mi:ssTZR"},
    {"2020-01-02T03:04:05.678+01:00", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
    {"13.01.2020.", "dd.mm.yyyy."},
    {"13.01.2020. 10:11:12", "dd.mm.yyyy. hh24:mi:ss"},
    {"13.01.2020 10:11:12", "dd.mm.yyyy hh24:mi:ss"},
    {"2020/01/02 10:11:12", "yyyy/mm/dd hh24:mi:ss"},
    {"01/02/20 13:11:12", "mm/dd/yy hh24:mi:ss"},
    {"25-12-20 10:30", "dd-mm-yy hh24:mi"},
    {"12/31/2020 11:59:00 PM", "mm/dd/yyyy hh:mi:ss AM"},
    {"31/12/2020 11:59:00 PM", "dd/mm/yyyy hh:mi:ss AM"},
    {"12/31/20 11:59 PM", "mm/dd/yy hh:mi AM"},
    {"31/12/2020 23.59", "dd/mm/yyyy hh24.mi"},
    {"2020_12_31_23:59:00", "yyyy_mm_dd_hh24:mi:ss"},
    {"2020_12_31 23:59:00", "yyyy_mm_dd hh24:mi:ss"},
    {"2020_12_31 23_59_00", "yyyy_mm_dd hh24_mi_ss"},
    {"2020:12:31", "yyyy:mm:dd"},
    {"2020:12:31 23:59:00", "yyyy:mm:dd hh24:mi:ss"},
    {"2020:12:31 23:59:00+0100", "yyyy:mm:dd hh24:mi:ssTZR"},
    {"2020-12-31 23:59:00 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
    {"0.25", "Excel Time"},
    {"43831", "Excel Date"},
    {"43831.5", "Excel DateTime"},
    // Documented examples and the preparation of the value.
    {"20991231", "yyyymmdd"},
    {"18991231", "Cannot Detect"},
    {"\"43831\"", "Excel Date"},
    {"'2020-01-02'", "yyyy-mm-dd"},
    {"\"'2020-01-02'\"", "yyyy-mm-dd"},
    {"  2020-01-02 \t", "yyyy-mm-dd"},
    {"2020-01-02t03:04:05z", "yyyy-mm-ddThh24:mi:ssZ"},
    {"2020x01x02 03:04:05.678", "yyyy.mm.dd hh24:mi:ss.fff"},
    {"2020|01|02", "Cannot Detect"},
    {"123456", "Cannot Detect"},
    {"0.", "Excel Time"},
    {"hello", "Cannot Detect"},
    {"", "Cannot Detect"},
    {"2020-13-01", "Cannot Detect"},
    {"2020-01-02\n03:04:05", "yyyy-mm-dd hh24:mi:ss"},
};

// Every entry of kDetectCases becomes its own test. The trailing examples show how a value is
// prepared. Surrounding double and single quotes, spaces and tabs are stripped, and lower-case t
// and z still match the T and Z rows. A newline counts as whitespace between date and time. 0. is
// Excel Time because the fraction may be empty. Month 13 fits no row.
INSTANTIATE_TEST_SUITE_P(Layouts, DetectTest, testing::ValuesIn(kDetectCases));

// Whatever order DetectRow tries rows in, each of the first 88 samples must land on its own index.
// Inserting or reordering table rows, or the first 88 entries of kDetectCases, breaks this test.
TEST(DateFormatDetector, EveryRowIsReachedByItsValue) {
  // The first 88 cases above are one value per row, in table order.
  TDateFormatDetector detector;
  // DetectRow answers the zero-based row index, the same numbering as Rows().
  for (size_t i = 0; i < 88; ++i) EXPECT_EQ(detector.DetectRow(kDetectCases[i].value), static_cast<int>(i));
}

// Each value carries one malformed UTF-8 sequence: a stray 0xFF, an overlong encoding, a lone
// Latin-1 byte, or an encoded surrogate. That one sequence leaves the whole value unmatched, even
// where the rest would fit a layout such as yyyy-mm-dd or ISODate.
TEST(DateFormatDetector, InvalidUtf8MatchesNothing) {
  TDateFormatDetector detector;
  for (const char* value : {"2020-01-02\xFF", "\xC0\xAF", "05 F\xE9v 2020", "ISODATE\xFF", "4383\xED\xA0\x80"})
    EXPECT_EQ(detector.DetectFormat(value), "Cannot Detect") << value;
  // Well-formed letters of other scripts are month words like any other.
  EXPECT_EQ(detector.DetectFormat("05 f\xC3\xA9vr. 2020"), "dd mon yyyy");
}

// Each 100 KiB value fails only at its end or on its length. The failing parts are a trailing x
// that no layout accepts, a digit run too long for every digit pattern (Excel Date takes at most
// five digits), or an offset of zeros where at most two hour digits fit.
TEST(DateFormatDetector, HugeValuesAreNotDates) {
  TDateFormatDetector detector;
  // 102400 bytes per value, far beyond any real date text.
  const size_t size = 100 * 1024;
  const std::string values[] = {
      std::string(size, '1'),
      std::string(size, ' ') + "x",
      "05 " + std::string(size, 'A') + " 2020x",
      "1" + std::string(size, ' ') + "x",
      "Jan" + std::string(size, ' ') + "5",
      "Tue, 05 Feb 2019 10:00:00 +" + std::string(size, '0'),
      "2020-01-02" + std::string(size, '\t') + "03:04:05x",
  };
  // Every such value must come back as Cannot Detect rather than some partial layout. The passing
  // value below works because the \s+ between day and month word absorbs its whole run of spaces.
  for (const auto& v : values) EXPECT_EQ(detector.DetectFormat(v), "Cannot Detect");
  // Long runs that still fit a layout are found.
  EXPECT_EQ(detector.DetectFormat("05" + std::string(size, ' ') + "Feb 2020"), "dd mon yyyy");
}

}  // namespace
}  // namespace tabulon
