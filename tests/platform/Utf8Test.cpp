/*
 * Tests the UTF-8 helpers: lengths and left or right cuts count code points rather than bytes,
 * validity checking rejects malformed sequences, UTF-16 conversion round-trips in both byte
 * orders, and comparison and upper-casing change ASCII letters only.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(Utf8, LengthAndCutsCountCodePoints) {
  std::string s = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ä € 😀 z
  // The string is 11 bytes, 1+2+3+4+1, but 5 code points.
  EXPECT_EQ(Utf8Length(s), 5u);
  EXPECT_EQ(Utf8Left(s, 2), "a\xC3\xA4");
  // The last two code points are the four-byte one and z, which makes 5 bytes.
  EXPECT_EQ(Utf8Right(s, 2), "\xF0\x9F\x98\x80z");
  // Asking for more code points than there are returns the whole string.
  EXPECT_EQ(Utf8Right(s, 10), s);
  EXPECT_EQ(Utf8Left(s, 0), "");
}

TEST(Utf8, ValidityRejectsOverlongsSurrogatesAndTruncation) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"ascii", "plain text", true},
      {"two-byte", "\xC3\xA4", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"replacement char itself", "\xEF\xBF\xBD", true},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"truncated", "ab\xE2\x82", false},
      {"stray continuation", "a\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"latin-1 byte", "M\xFCller", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(Utf8, Utf16RoundTripIncludingSurrogatePairs) {
  std::string s = "A\xC3\xA4\xF0\x9F\x98\x80";
  for (bool be : {false, true}) {
    std::string u16 = Utf8ToUtf16(s, be);
    // Two bytes per code unit: one unit each for the first two code points and a pair for the one
    // above U+FFFF, so 4 units make 8 bytes.
    EXPECT_EQ(u16.size(), 2u * 4u);  // A, ä, and a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(u16, be), s);
  }
  // A lone high surrogate and an odd last byte become U+FFFD, not a crash.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x00\xD8", 2), false), "\xEF\xBF\xBD");
  // Three bytes are one whole little-endian unit and a single leftover byte, which becomes the
  // replacement character.
  EXPECT_EQ(Utf16ToUtf8(std::string("A\x00\x42", 3), false), "A\xEF\xBF\xBD");
}

TEST(Utf8, CaseInsensitiveComparisonTouchesAsciiOnly) {
  EXPECT_TRUE(SameText("Global", "GLOBAL"));
  EXPECT_FALSE(SameText("Global", "Globa"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("ABC", "abc"), 0);
  // The two-byte sequence passes through unchanged while the ASCII letters around it become upper
  // case.
  EXPECT_EQ(AsciiUpper("m\xC3\xBCller"), "M\xC3\xBCLLER");
}

TEST(Utf8, TrimRemovesBlanksAndControlCharacters) {
  // Control characters such as \x01 are trimmed as well as blanks, tabs and line ends.
  EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x \n"), "  x");
  EXPECT_EQ(Trim(""), "");
}

}  // namespace
}  // namespace tabulon
