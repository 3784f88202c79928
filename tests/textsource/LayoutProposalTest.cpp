// Whether records go on over line ends, proposed from the first lines of a file.
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "textsource/LayoutProposal.h"

namespace tabulon {
namespace {

// Each case passes a sample of lines to ProposeMultiLine, along with the quote character and a
// flag saying whether the file went on past the sample. The expected answer is true only where a
// quoted value stays open across a line end. A quote that is never closed counts only when more
// lines follow; a quote character of 0 never gives multi-line.
TEST(LayoutProposal, MultiLineOnlyWhereAQuotedValueGoesOnOverALineEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    char32_t quote;
    bool more;
    bool multiLine;
  } cases[] = {
      {"plain lines", {"a,b", "1,2", "3,4"}, U'"', false, false},
      {"quoted values closed on their line", {"a,b", "\"x, y\",2", "\"\"\"q\"\"\",3"}, U'"', false, false},
      {"a value spanning two lines", {"a,b", "1,\"first", "second\"", "3,4"}, U'"', false, true},
      {"a blank line inside the value", {"a,b", "1,\"first", "", "third\",x"}, U'"', false, true},
      {"a doubled quote does not close it", {"a", "\"say \"\"hi", "there\"\"\""}, U'"', false, true},
      {"a quote inside an unquoted value", {"a,b", "5\" pipe,1", "6,2"}, U'"', false, false},
      {"a stray quote never closed", {"a,b", "\"x,1", "y,2"}, U'"', false, false},
      {"still open where the sample was cut", {"a,b", "1,\"long", "text"}, U'"', true, true},
      {"no quote character", {"a,b", "1,\"first", "second\""}, 0, false, false},
      {"another delimiter", {"a;b", "1;\"x", "y\";2"}, U'"', false, true},
  };
  for (const auto& c : cases) {
    // The case table has no delimiter field, so the delimiter is picked by case name: only
    // "another delimiter" uses ';'.
    char32_t delimiter = std::string(c.name) == "another delimiter" ? U';' : U',';
    EXPECT_EQ(ProposeMultiLine(c.lines, delimiter, c.quote, c.more), c.multiLine) << c.name;
  }
}

// Asking for 2 lines from start row 2 skips "skip me" and returns "a,b" and "1,2" with their CR LF
// removed. `more` is true because "3,4" is still unread. From row 1, 10 lines asks past the end:
// all 4 lines come back and `more` turns false.
TEST(LayoutProposal, TheSampleStartsAtTheStartRowAndSaysWhetherMoreFollows) {
  test::TTempDir dir;
  std::string file = dir.Write("a.csv", "skip me\r\na,b\r\n1,2\r\n3,4\r\n");
  bool more = false;
  EXPECT_EQ(ReadLayoutSample(file, "Auto Detect", 2, 2, more), (std::vector<std::string>{"a,b", "1,2"}));
  EXPECT_TRUE(more);
  EXPECT_EQ(ReadLayoutSample(file, "Auto Detect", 1, 10, more).size(), 4u);
  EXPECT_FALSE(more);
}

}  // namespace
}  // namespace tabulon
