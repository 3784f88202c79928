// Layout detection: quote, delimiter, header and column count proposals, and which
// of them an Update redoes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "textsource/TxtReadParser.h"

namespace tabulon {
namespace {

using TValues = std::vector<std::string>;

// The starting settings: auto-detected encoding, start row 1, comma and double quote. Header,
// column count and multi-line keep their defaults.
TTxtParseParams Params(const std::string& file) {
  TTxtParseParams p;
  p.FileName = file;
  p.EncodingName = "Auto Detect";
  p.StartRow = 1;
  p.Delimiter = U',';
  p.QuotedBy = U'"';
  return p;
}

// What the parse page does after Update: it writes the proposals into its controls.
TTxtParseParams AsPageShows(const TTxtReadParser& r, TTxtParseParams p) {
  // The column count is copied only when positive, so a count of 0 leaves the page's earlier value
  // in place.
  p.Header = r.DetectedHeader();
  p.Delimiter = r.DetectedDelimiter();
  p.QuotedBy = r.DetectedQuote();
  if (r.DetectedColumnCount() > 0) p.ColumnCount = r.DetectedColumnCount();
  return p;
}

// userDelimiter is what the page passes in. The remaining fields are the expected proposals, where
// a quote of 0 means none was found.
struct TDetectCase {
  const char* name;
  std::string text;
  char32_t userDelimiter;
  char32_t delimiter;
  bool header;
  char32_t quote;
  int columns;
};

void PrintTo(const TDetectCase& c, std::ostream* os) { *os << c.name; }

class DetectTest : public testing::TestWithParam<TDetectCase> {};

// A fresh parser gets a single Update with the case's delimiter, then all four proposals are
// checked.
TEST_P(DetectTest, ProposesLayout) {
  const TDetectCase& c = GetParam();
  test::TTempDir dir;
  TTxtReadParser r;
  TTxtParseParams p = Params(dir.Write("d.csv", c.text));
  p.Delimiter = c.userDelimiter;
  r.Update(p);
  EXPECT_EQ(r.DetectedDelimiter(), c.delimiter);
  EXPECT_EQ(r.DetectedHeader(), c.header);
  EXPECT_EQ(r.DetectedQuote(), c.quote);
  EXPECT_EQ(r.DetectedColumnCount(), c.columns);
}

// The cases fix the delimiter order. A semicolon wins over the user's comma, and a comma that
// splits is kept. Otherwise bar, hash and tab are tried, with space after them. Comma is the
// fallback, even over a user bar that does not split. Header proposals depend on words such as
// date, count and name. A quote is proposed only when one appears.
INSTANTIATE_TEST_SUITE_P(
    Files, DetectTest,
    testing::Values(
        TDetectCase{"SemicolonBeatsUserComma", "id;name\n1;x\n", U',', U';', true, 0, 2},
        TDetectCase{"PlainNumbers", "1,2,3\n4,5,6\n", U',', U',', false, 0, 3},
        TDetectCase{"SingleQuoted", "'a',2\n", U',', U',', false, U'\'', 2},
        TDetectCase{"DoubleQuoteAnywhere", "a,b \"c\"\n", U',', U',', false, U'"', 2},
        TDetectCase{"SemicolonEvenWhenCommaSplits", "a,b;c\n", U',', U';', false, 0, 2},
        TDetectCase{"BarWhenCommaGivesOneField", "a|b|c\n", U',', U'|', false, 0, 3},
        TDetectCase{"HashWhenNothingElse", "a#b\n", U',', U'#', false, 0, 2},
        TDetectCase{"TabWhenNothingElse", "a\tb\tc\n", U',', U'\t', false, 0, 3},
        TDetectCase{"UserTabKeptOverBar", "a|b\tc\n", U'\t', U'\t', false, 0, 2},
        TDetectCase{"SpaceLast", "alpha beta\n", U',', U' ', false, 0, 2},
        TDetectCase{"CommaFallback", "single\n", U'|', U',', false, 0, 1},
        TDetectCase{"UserBarKept", "a|b,c\n", U'|', U'|', false, 0, 2},
        TDetectCase{"HeaderByDate", "when_date,amount\n", U',', U',', true, 0, 2},
        TDetectCase{"IsoDateFunctionIsNoHeader", "isodate(x),v\n", U',', U',', false, 0, 2},
        TDetectCase{"HeaderByCountQuoted", "\"Row Count\",'total_sum'\n", U',', U',', true, U'"', 2},
        TDetectCase{"HeaderNameLowerCase", "first,lastname\n", U',', U',', true, 0, 2},
        TDetectCase{"NoHeaderWord", "identity,named\n", U',', U',', false, 0, 2},
        // Quoted values: what follows a closing quote is no sign of the user's delimiter.
        TDetectCase{"QuotedBar", "\"x\"|\"id\"|\"y\"\n\"1\"|\"2\"|\"3\"\n", U',', U'|', true, U'"', 3},
        TDetectCase{"QuotedTab", "\"a b\"\t\"c\"\n", U',', U'\t', false, U'"', 2},
        TDetectCase{"QuotedHash", "\"a\"#\"b\"#\"c\"\n", U',', U'#', false, U'"', 3},
        TDetectCase{"QuotedCommaInsideBar", "\"a,b\"|\"c\"\n", U',', U'|', false, U'"', 2},
        TDetectCase{"QuotedComma", "\"a|b\",\"c\"\n", U',', U',', false, U'"', 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's quote is 0, yet a double quote is proposed from the second line, because the first is
// the header. Detecting a header also switches the Header setting on. The column names come from
// that first line.
TEST(TxtReadParserTest, HeaderMakesQuoteComeFromSecondLine) {
  test::TTempDir dir;
  TTxtReadParser r;
  TTxtParseParams p = Params(dir.Write("h.csv", "id,name\n1,\"Smith, J\"\n"));
  p.QuotedBy = 0;
  r.Update(p);
  EXPECT_TRUE(r.DetectedHeader());
  EXPECT_TRUE(r.Header()) << "the header setting is switched on";
  EXPECT_EQ(r.DetectedQuote(), U'"');
  EXPECT_EQ(r.FirstLine(), "id,name");
  EXPECT_EQ(r.SecondLine(), "1,\"Smith, J\"");
  EXPECT_EQ(r.ColumnNames(), (TValues{"id", "name"}));
}

// Each step feeds the proposals back the way the page does, then changes a single setting. The
// user's choice must survive that Update and the next one without changes.
TEST(TxtReadParserTest, UserChoicesAreNotRedoneUntilTheFileChanges) {
  test::TTempDir dir;
  std::string f = dir.Write("u.csv", "id;name\n1;2\n");
  TTxtReadParser r;
  TTxtParseParams p = Params(f);
  r.Update(p);
  ASSERT_EQ(r.DetectedDelimiter(), U';');
  ASSERT_TRUE(r.DetectedHeader());

  // The user picks the comma: it stays, and the column count follows it.
  p = AsPageShows(r, p);
  p.Delimiter = U',';
  r.Update(p);
  EXPECT_EQ(r.DetectedDelimiter(), U',');
  // With the comma, "id;name" is one value, so the column count becomes 1.
  EXPECT_EQ(r.DetectedColumnCount(), 1);
  r.Update(AsPageShows(r, p));  // nothing changed: the comma is not detected away
  EXPECT_EQ(r.DetectedDelimiter(), U',');

  // The user switches the header off: it stays off although the line says "id".
  p = AsPageShows(r, p);
  p.Header = false;
  r.Update(p);
  EXPECT_FALSE(r.DetectedHeader());
  r.Update(AsPageShows(r, p));
  EXPECT_FALSE(r.DetectedHeader());

  // The user fixes the column count: it is kept.
  p = AsPageShows(r, p);
  p.ColumnCount = 7;
  r.Update(p);
  EXPECT_EQ(r.DetectedColumnCount(), 7);

  // The user picks a quote: kept.
  p = AsPageShows(r, p);
  p.QuotedBy = U'\'';
  r.Update(p);
  EXPECT_EQ(r.DetectedQuote(), U'\'');
  r.Update(AsPageShows(r, p));
  EXPECT_EQ(r.DetectedQuote(), U'\'');

  // A new start row redoes everything.
  p = AsPageShows(r, p);
  // Starting at row 2 makes "1;2" the first line, so everything is proposed again: semicolon, no
  // header, 2 columns and no quote.
  p.StartRow = 2;
  r.Update(p);
  EXPECT_EQ(r.FirstLine(), "1;2");
  EXPECT_EQ(r.DetectedDelimiter(), U';');
  EXPECT_FALSE(r.DetectedHeader());
  EXPECT_EQ(r.DetectedColumnCount(), 2);
  EXPECT_EQ(r.DetectedQuote(), 0u);
}

// A column count the user set to 5 survives turning multi-line on. Turning it off again re-detects
// the count from "a,b,c", giving 3.
TEST(TxtReadParserTest, MultiLineRedoesOnlyTheColumnCount) {
  test::TTempDir dir;
  TTxtReadParser r;
  TTxtParseParams p = Params(dir.Write("m.csv", "a,b,c\n"));
  r.Update(p);
  p = AsPageShows(r, p);
  p.ColumnCount = 5;
  r.Update(p);
  ASSERT_EQ(r.DetectedColumnCount(), 5);
  // Multi-line on with a fixed count: the mark is set, but a fixed count is not redone.
  p = AsPageShows(r, p);
  p.MultiLine = true;
  r.Update(p);
  EXPECT_EQ(r.DetectedColumnCount(), 5);
  EXPECT_TRUE(r.MultiLine());
  // Multi-line off again: redone from the line.
  p = AsPageShows(r, p);
  p.MultiLine = false;
  r.Update(p);
  EXPECT_EQ(r.DetectedColumnCount(), 3);
}

// The first Update reads the names with the user's comma, giving one name. Once the proposals are
// fed back, the bar gives two.
TEST(TxtReadParserTest, FewerLinesThanStartRowChangesNothing) {
  test::TTempDir dir;
  TTxtReadParser r;
  TTxtParseParams p = Params(dir.Write("s.csv", "id|name\n"));
  r.Update(p);
  // The names come from a reader with the user's settings, not the proposals.
  ASSERT_EQ(r.ColumnNames(), (TValues{"id|name"}));
  p = AsPageShows(r, p);
  r.Update(p);
  ASSERT_EQ(r.ColumnNames(), (TValues{"id", "name"}));
  // The file has only one line, so start row 3 is past its end. The settings are stored, but the
  // proposals, names and first line stay as they were.
  p.StartRow = 3;
  r.Update(p);
  EXPECT_EQ(r.Settings().StartRow, 3) << "the settings are applied";
  EXPECT_EQ(r.DetectedDelimiter(), U'|');
  EXPECT_TRUE(r.DetectedHeader());
  EXPECT_EQ(r.ColumnNames(), (TValues{"id", "name"}));
  EXPECT_EQ(r.FirstLine(), "id|name");
}

// From row 2 the first line holds only blanks and comes back empty. Only the header is cleared;
// the semicolon and the 2 columns from before remain.
TEST(TxtReadParserTest, BlankFirstLineOnlyClearsTheHeader) {
  test::TTempDir dir;
  TTxtReadParser r;
  std::string f = dir.Write("b.csv", "id;name\n   \nx\n");
  TTxtParseParams p = Params(f);
  r.Update(p);
  ASSERT_TRUE(r.DetectedHeader());
  p = AsPageShows(r, p);
  p.StartRow = 2;
  r.Update(p);
  EXPECT_EQ(r.FirstLine(), "");
  EXPECT_FALSE(r.DetectedHeader());
  EXPECT_EQ(r.DetectedDelimiter(), U';');
  EXPECT_EQ(r.DetectedColumnCount(), 2);
}

// Auto-detection reads this file as UTF-16 LE from its byte-order mark. The second line comes back
// as UTF-8 and splits on tabs.
TEST(TxtReadParserTest, ReadsInTheChosenEncoding) {
  test::TTempDir dir;
  std::string f = dir.Write("w.csv", "\xFF\xFE" + Utf8ToUtf16("Kunde\tOrt\nM\xC3\xBCller\tK\xC3\xB6ln\n", false));
  TTxtReadParser r;
  r.Update(Params(f));
  EXPECT_EQ(r.DetectedDelimiter(), U'\t');
  EXPECT_EQ(r.SecondLine(), "M\xC3\xBCller\tK\xC3\xB6ln");
  EXPECT_EQ(r.DetectedColumnCount(), 2);
}

// Update stores the settings before opening the file, so they are in place even though EFOpenError
// is thrown.
TEST(TxtReadParserTest, UnopenableFileFailsWithSettingsApplied) {
  test::TTempDir dir;
  TTxtReadParser r;
  TTxtParseParams p = Params(dir.File("missing.csv"));
  EXPECT_THROW(r.Update(p), EFOpenError);
  EXPECT_EQ(r.Settings().FileName, p.FileName);
}

}  // namespace
}  // namespace tabulon
