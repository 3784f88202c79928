// Splitting a line into values, and the text forms of delimiter and quote.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "textsource/LineTextParser.h"
#include "textsource/TxtParseUtil.h"

namespace tabulon {
namespace {

using std::string_literals::operator""s;
using TValues = std::vector<std::string>;

// The delimiter and quote default to comma and double quote, so most cases below give only a name,
// a line and the expected values.
struct TSplitCase {
  const char* name;
  std::string line;
  TValues values;
  char32_t delimiter = U',';
  char32_t quote = U'"';
};

// Lets gtest print the case name instead of the raw struct bytes when a case fails.
void PrintTo(const TSplitCase& c, std::ostream* os) { *os << c.name; }

class LineTextParserTest : public testing::TestWithParam<TSplitCase> {};

TEST_P(LineTextParserTest, Splits) {
  const TSplitCase& c = GetParam();
  TLineTextParser p;
  p.SetDelimiter(c.delimiter);
  p.SetQuoteChar(c.quote);
  p.SetLine(c.line);
  p.Parse();
  // The vector starts with an entry, so the check passes only if GetValues replaces the contents
  // rather than appending.
  TValues got{"stale"};
  p.GetValues(got);
  EXPECT_EQ(got, c.values);
  // ASSERT stops the test here, so a wrong count skips the reuse check below.
  ASSERT_EQ(p.ValueCount(), c.values.size());
  // A second split on the same parser starts from nothing.
  p.Parse("x");
  EXPECT_EQ(p.ValueCount(), 1u);
}

// UTF-8 bytes of U+20AC, used for the multi-byte delimiter cases.
const std::string kEuro = "\xE2\x82\xAC";

// These cases fix the rules. Leading blanks are dropped and trailing ones kept. A space delimiter
// merges runs and drops the empty ends, while a tab keeps every empty value. NUL ends the text,
// and a control character separates values. A doubled quote inside quotes gives one quote, and an
// unclosed quote runs to the end of the text. A quote character or delimiter of 0 turns quoting or
// splitting off.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineTextParserTest,
    testing::Values(
        TSplitCase{"Plain", "a,b,c", {"a", "b", "c"}},
        TSplitCase{"EmptyBetween", "a,,c", {"a", "", "c"}},
        TSplitCase{"LeadingDelimiter", ",a", {"", "a"}},
        TSplitCase{"TrailingDelimiter", "a,", {"a", ""}},
        TSplitCase{"OnlyDelimiter", ",", {"", ""}},
        TSplitCase{"DelimiterThenSpaceGivesNoEmptyValue", "a, ", {"a"}},
        TSplitCase{"EmptyText", "", {}},
        TSplitCase{"AllBlank", " \r\n\x01 ", {}},
        TSplitCase{"LeadingSpacesDroppedTrailingKept", "  a , b", {"a ", "b"}},
        TSplitCase{"QuotedDelimiter", "\"x,y\",z", {"x,y", "z"}},
        TSplitCase{"DoubledQuotes", "\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
        TSplitCase{"OnlyDoubledQuote", "\"\"\"\"", {"\""}},
        TSplitCase{"EmptyQuoted", "\"\",a", {"", "a"}},
        TSplitCase{"UnclosedQuoteRunsToEnd", "a,\"b,c\nd", {"a", "b,c\nd"}},
        TSplitCase{"UnclosedAfterDoubled", "\"a\"\"", {"a\""}},
        TSplitCase{"TextAfterClosingQuote", "\"ab\"c", {"ab", "c"}},
        TSplitCase{"SpacesAroundQuoted", "  \"a\"  ,b", {"a", "b"}},
        TSplitCase{"QuoteInsidePlainValue", "ab\"c,d", {"ab\"c", "d"}},
        TSplitCase{"QuotedLineBreaks", "\"x,\r\ny\",z", {"x,\r\ny", "z"}},
        TSplitCase{"LineBreakInsidePlainValue", "a\nb,c", {"a\nb", "c"}},
        TSplitCase{"LineBreakAfterDelimiterSkipped", "a,\r\nb", {"a", "b"}},
        TSplitCase{"ControlCharSeparates", "a\x01" "b", {"a", "b"}},
        TSplitCase{"NulEndsText", "a,b\0,c"s, {"a", "b"}},
        TSplitCase{"TrailingDelimiterBeforeNul", "a,\0b"s, {"a", ""}},
        TSplitCase{"SpaceDelimiterRuns", "a   b", {"a", "b"}, U' '},
        TSplitCase{"SpaceDelimiterTrailing", "a b ", {"a", "b"}, U' '},
        TSplitCase{"SpaceDelimiterLeading", "  a b", {"a", "b"}, U' '},
        TSplitCase{"TabDelimiterEveryTab", "a\t\tb", {"a", "", "b"}, U'\t'},
        TSplitCase{"TabDelimiterLeadingAndTrailing", "\ta\t", {"", "a", ""}, U'\t'},
        TSplitCase{"TabIsDataWithComma", "\ta,b", {"\ta", "b"}},
        TSplitCase{"SemicolonDelimiter", "1;2,5;x", {"1", "2,5", "x"}, U';'},
        TSplitCase{"NoQuoteCharacter", "\"a\",b", {"\"a\"", "b"}, U',', 0},
        TSplitCase{"SingleQuote", "'a,b','c'", {"a,b", "c"}, U',', U'\''},
        TSplitCase{"NulDelimiterNeverSplits", "a,b", {"a,b"}, 0},
        TSplitCase{"UnicodeDelimiter", "a" + kEuro + "b" + kEuro, {"a", "b", ""}, U'\u20AC'},
        // U+2082 shares its first two bytes with the euro sign: no false split.
        TSplitCase{"UnicodeDelimiterPrefixIsNotDelimiter", "a\xE2\x82\x82" "b" + kEuro + "c",
                   {"a\xE2\x82\x82" "b", "c"}, U'\u20AC'},
        TSplitCase{"UnicodeQuote", "\xC2\xABx,y\xC2\xAB\xC2\xAB\xC2\xAB,z", {"x,y\xC2\xAB", "z"}, U',', U'\u00AB'},
        TSplitCase{"NonAsciiData", "M\xC3\xBCller,\xF0\x9F\x98\x80", {"M\xC3\xBCller", "\xF0\x9F\x98\x80"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the defaults, more than a handful of values, and that Line keeps the text of the last
// Parse. After "only" gives one value, asking for index 1 throws std::out_of_range.
TEST(LineTextParserAccessTest, ValuesAndSettings) {
  TLineTextParser p;
  EXPECT_EQ(p.Delimiter(), U',');
  EXPECT_EQ(p.QuoteChar(), U'"');
  p.SetDelimiter(U'|');
  p.Parse("a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t");
  ASSERT_EQ(p.ValueCount(), 20u);
  EXPECT_EQ(p.Value(19), "t");
  p.Parse("only");
  TValues v;
  p.GetValues(v);
  EXPECT_EQ(v, TValues{"only"});
  EXPECT_EQ(p.Line(), "only");
  EXPECT_THROW(p.Value(1), std::out_of_range);
}

// The names TAB and WHITESPACE match only in upper case. Any other text gives its first UTF-8
// character, so ";;" gives ';', "tab" gives 't' and empty text gives 0. QuoteFromText knows no
// names, so "TAB" gives 'T'.
TEST(TxtParseUtilTest, TextForms) {
  EXPECT_EQ(DelimiterFromText("TAB"), U'\t');
  EXPECT_EQ(DelimiterFromText("WHITESPACE"), U' ');
  EXPECT_EQ(DelimiterFromText("tab"), U't');  // names compare exactly
  EXPECT_EQ(DelimiterFromText(";;"), U';');
  EXPECT_EQ(DelimiterFromText(""), 0u);
  EXPECT_EQ(DelimiterFromText("\xE2\x82\xAC|"), U'\u20AC');
  EXPECT_EQ(DelimiterToText(U'\t'), "TAB");
  EXPECT_EQ(DelimiterToText(U' '), "WHITESPACE");
  EXPECT_EQ(DelimiterToText(U'|'), "|");
  EXPECT_EQ(DelimiterToText(U'\u20AC'), "\xE2\x82\xAC");
  EXPECT_EQ(DelimiterToText(0), "");
  EXPECT_EQ(QuoteFromText("'"), U'\'');
  EXPECT_EQ(QuoteFromText("\"x"), U'"');
  EXPECT_EQ(QuoteFromText(""), 0u);
  EXPECT_EQ(QuoteFromText("TAB"), U'T');
  EXPECT_EQ(QuoteToText(U'"'), "\"");
  EXPECT_EQ(QuoteToText(0), "");
  // Round trip: each text form read in and written back must come out unchanged.
  for (const char* text : {",", "|", "#", "TAB", "WHITESPACE", ";", "\xE2\x82\xAC"})
    EXPECT_EQ(DelimiterToText(DelimiterFromText(text)), text);
}

}  // namespace
}  // namespace tabulon
