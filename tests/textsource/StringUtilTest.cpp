#include "textsource/StringUtil.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(StringUtil, SplitText) {
  struct Case {
    const char* text;
    char sep;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a|b|c", '|', {"a", "b", "c"}},
      {"", '|', {""}},                        // an empty text gives one empty piece
      {"a|", '|', {"a", ""}},                 // the piece after the last separator is kept
      {"  a | b \t\r\n", '|', {"a ", " b"}},  // only the ends of the whole text are trimmed
      {"|", '|', {"", ""}},
      {"no separator", ',', {"no separator"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.sep), c.pieces) << c.text;
  std::vector<std::string> list{"old"};
  SplitText("x", ',', list);
  EXPECT_EQ(list, std::vector<std::string>{"x"});  // the list is cleared first
}

TEST(StringUtil, CountOccurrences) {
  EXPECT_EQ(CountOccurrences("aa", "aaaa"), 2u);  // non-overlapping
  EXPECT_EQ(CountOccurrences("aa", "aaa"), 1u);
  EXPECT_EQ(CountOccurrences("", "abc"), 0u);
  EXPECT_EQ(CountOccurrences(";", "a;b;c"), 2u);
  EXPECT_EQ(CountOccurrences("x", ""), 0u);
}

TEST(StringUtil, TextAfterBeforeBetween) {
  EXPECT_EQ(TextAfter("key=value=2", "="), "value=2");
  EXPECT_EQ(TextAfter("abc", "x"), "");
  EXPECT_EQ(TextBefore("key=value=2", "="), "key");
  EXPECT_EQ(TextBefore("abc", "x"), "");
  EXPECT_EQ(TextBetween("[12/Mar/2020:10:00:00 +0100] GET", "[", "]"), "12/Mar/2020:10:00:00 +0100");
  EXPECT_EQ(TextBetween("a(b", "(", ")"), "");
  EXPECT_EQ(TextAfter("abc", ""), "");
  EXPECT_EQ(TextBefore("abc", ""), "");
}

TEST(StringUtil, DropTrailingChar) {
  EXPECT_EQ(DropTrailingChar("/a/b/", '/'), "/a/b");
  EXPECT_EQ(DropTrailingChar("/a/b//", '/'), "/a/b/");  // one character only
  EXPECT_EQ(DropTrailingChar("abc", '/'), "abc");
  EXPECT_EQ(DropTrailingChar("", '/'), "");
}

}  // namespace
}  // namespace tabulon
