/*
 * Checks conversion between the ANSI code page and UTF-8. The page is one process-wide choice:
 * windows-1252 unless ForceAnsiCodePage names another. SelectAnsiCodePage lets the
 * TABULON_ANSI_CODEPAGE variable override its argument. The fixture clears the variable and
 * restores the default after each test, so no choice reaches the next one.
 */
#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {
namespace {

class AnsiCodePageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("TABULON_ANSI_CODEPAGE");
    ForceAnsiCodePage(kDefaultAnsiCodePage);
  }
};

TEST_F(AnsiCodePageTest, DefaultIsWindows1252) {
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1252");
  EXPECT_TRUE(AnsiCodePage().IsSingleByte());
  // The bytes 0x80 and 0x9F are defined by this page, so they become multi-byte characters rather
  // than code points of the same number.
  EXPECT_EQ(AnsiToUtf8("M\xFCller \x80 \x9F"), "M\xC3\xBCller \xE2\x82\xAC \xC5\xB8");
}

TEST_F(AnsiCodePageTest, UndefinedBytesDecodeToTheSameCodePointAndRoundTrip) {
  // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in windows-1252.
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    std::string in(1, static_cast<char>(b));
    std::string u = AnsiToUtf8(in);
    size_t pos = 0;
    // The code point equals the byte, so converting back gives the byte again.
    EXPECT_EQ(NextCodePoint(u, pos), static_cast<char32_t>(b));
    EXPECT_EQ(Utf8ToAnsi(u), in);
  }
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Every byte from 1 to 255 survives the round trip; byte 0 is left out of the string.
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST_F(AnsiCodePageTest, CharactersOutsideThePageBecomeQuestionMarks) {
  std::string cyrillic = "\xD0\x94\xD0\xB0";  // "Да"
  // Each character the page lacks gives one question mark, however many bytes it takes: four bytes
  // here give two marks.
  EXPECT_EQ(Utf8ToAnsi("x" + cyrillic), "x??");
  EXPECT_FALSE(AnsiCodePage().CanEncode(cyrillic));
  EXPECT_TRUE(AnsiCodePage().CanEncode("M\xC3\xBCller \xE2\x82\xAC"));
}

TEST_F(AnsiCodePageTest, OtherSingleAndMultiBytePages) {
  ForceAnsiCodePage("1251");  // digits alone name a Windows page
  EXPECT_EQ(AnsiToUtf8("\xC4\xE0"), "\xD0\x94\xD0\xB0");
  EXPECT_EQ(Utf8ToAnsi("\xD0\x94\xD0\xB0"), "\xC4\xE0");

  ForceAnsiCodePage("GBK");
  // GBK takes two bytes for some characters, so the page is not single-byte.
  EXPECT_FALSE(AnsiCodePage().IsSingleByte());
  std::string zhong = "\xE4\xB8\xAD";  // 中
  EXPECT_EQ(Utf8ToAnsi(zhong), "\xD6\xD0");
  EXPECT_EQ(AnsiToUtf8("\xD6\xD0"), zhong);
  // A cut-off double-byte sequence decodes to U+FFFD instead of failing.
  EXPECT_EQ(AnsiToUtf8("a\xD6"), "a\xEF\xBF\xBD");
}

TEST_F(AnsiCodePageTest, UnknownPageIsAnError) {
  EXPECT_THROW(ForceAnsiCodePage("no-such-page-42"), EError);
  // A refused name leaves the page as it was.
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1252");
}

TEST_F(AnsiCodePageTest, EnvironmentOverridesTheSetting) {
  SelectAnsiCodePage("windows-1250");
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1250");
  ::setenv("TABULON_ANSI_CODEPAGE", "ISO-8859-7", 1);
  SelectAnsiCodePage("windows-1250");
  // When the variable is set it wins over the argument; without it the argument is used.
  EXPECT_EQ(AnsiCodePage().Name(), "ISO-8859-7");
}

}  // namespace
}  // namespace tabulon
