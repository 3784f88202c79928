// Byte order marks, encoding guesses and the bulk decoders.
#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>

#include "common/TestUtil.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "textsource/CharsetUtil.h"

namespace tabulon {
namespace {

using std::string_literals::operator""s;

struct TBomCase {
  const char* name;
  std::string bytes;
  std::string bom;
  const char* detected;  // DetectFileEncoding
};

void PrintTo(const TBomCase& c, std::ostream* os) { *os << c.name; }

class BomTest : public testing::TestWithParam<TBomCase> {};

TEST_P(BomTest, MarkNameAndDetection) {
  const TBomCase& c = GetParam();
  test::TTempDir dir;
  std::string f = dir.Write("f.txt", c.bytes);
  EXPECT_EQ(ReadFileBom(f), c.bom);
  EXPECT_EQ(DetectFileEncoding(f), c.detected);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, BomTest,
    testing::Values(TBomCase{"Utf8Mark", "\xEF\xBB\xBFid,name\n", "\xEF\xBB\xBF", "UTF-8"},
                    TBomCase{"Utf8MarkAlone", "\xEF\xBB\xBF", "\xEF\xBB\xBF", "UTF-8"},
                    TBomCase{"Utf16LeMark", "\xFF\xFE" "a\0"s, "\xFF\xFE", "Unicode"},
                    TBomCase{"Utf16BeMark", "\xFE\xFF\0a"s, "\xFE\xFF", "Unicode Big Endian"},
                    TBomCase{"Utf32LeMarkReadAsUtf16", "\xFF\xFE\0\0"s, "\xFF\xFE", "Unicode"},
                    TBomCase{"HalfUtf8Mark", "\xEF\xBB", "", "UTF-8"},
                    TBomCase{"OneByte", "\xFF", "", "UTF-8"},
                    TBomCase{"Empty", "", "", "UTF-8"},
                    TBomCase{"GuessBigEndian", "\0A\0B"s, "", "Unicode Big Endian"},
                    TBomCase{"GuessLittleEndian", "A\0B\0"s, "", "Unicode"},
                    TBomCase{"GuessBigEndianFirst", "\0\0\0\0"s, "", "Unicode Big Endian"},
                    TBomCase{"GuessUtf8", "ABCD", "", "UTF-8"},
                    TBomCase{"ThreeBytesTooShortToGuess", "A\0B"s, "", "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharsetUtilTest, BomToEncodingName) {
  EXPECT_EQ(BomToEncodingName("\xEF\xBB\xBF"), "UTF-8");
  EXPECT_EQ(BomToEncodingName("\xFF\xFE"), "Unicode");
  EXPECT_EQ(BomToEncodingName("\xFE\xFF"), "Unicode Big Endian");
  EXPECT_EQ(BomToEncodingName(""), "Ansi");
  EXPECT_EQ(BomToEncodingName("\xEF\xBB"), "Ansi");
}

TEST(CharsetUtilTest, EncodingNamesInChoiceOrder) {
  EXPECT_EQ(EncodingNames(),
            (std::vector<std::string>{"Auto Detect", "Ansi", "UTF-8", "Unicode", "Unicode Big Endian"}));
}

TEST(CharsetUtilTest, MissingFileRaisesOpenError) {
  test::TTempDir dir;
  EXPECT_THROW(ReadFileBom(dir.File("missing.csv")), EFOpenError);
  EXPECT_THROW(GuessEncodingName(dir.File("missing.csv")), EFOpenError);
  EXPECT_THROW(DetectFileEncoding(dir.Path()), EFOpenError);  // a folder is no text file
}

TEST(CharsetUtilTest, ReadByteBeforeLeavesThePosition) {
  TMemoryByteStream s("abc");
  s.Seek(1);
  EXPECT_EQ(ReadByteBefore(s, 3), 'c');
  EXPECT_EQ(ReadByteBefore(s, 1), 'a');
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(ReadByteBefore(s, 0), 0);
  EXPECT_EQ(ReadByteBefore(s, 4), 0);
}

struct TUtf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

void PrintTo(const TUtf8Case& c, std::ostream* os) { *os << c.name; }

class StrictUtf8Test : public testing::TestWithParam<TUtf8Case> {};

TEST_P(StrictUtf8Test, Validates) {
  const TUtf8Case& c = GetParam();
  EXPECT_EQ(IsStrictUtf8(c.bytes), c.valid);
  // The same bytes behind a long ASCII run take the vector path first.
  EXPECT_EQ(IsStrictUtf8(std::string(37, 'x') + c.bytes + std::string(40, 'y')), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StrictUtf8Test,
    testing::Values(TUtf8Case{"Ascii", "plain text", true}, TUtf8Case{"Empty", "", true},
                    TUtf8Case{"TwoByte", "caf\xC3\xA9", true}, TUtf8Case{"ThreeByte", "\xE2\x82\xAC", true},
                    TUtf8Case{"FourByte", "\xF0\x9F\x98\x80", true},
                    TUtf8Case{"Replacement", "\xEF\xBF\xBD", true},
                    TUtf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
                    TUtf8Case{"Latin1Byte", "caf\xE9", false}, TUtf8Case{"LoneContinuation", "\x80", false},
                    TUtf8Case{"OverlongTwoByte", "\xC0\xAF", false},
                    TUtf8Case{"OverlongThreeByte", "\xE0\x80\xAF", false},
                    TUtf8Case{"OverlongFourByte", "\xF0\x80\x80\xAF", false},
                    TUtf8Case{"Surrogate", "\xED\xA0\x80", false},
                    TUtf8Case{"AboveMax", "\xF4\x90\x80\x80", false}, TUtf8Case{"F5Lead", "\xF5\x80\x80\x80", false},
                    TUtf8Case{"TruncatedAtEnd", "\xE2\x82", false},
                    TUtf8Case{"BadContinuation", "\xE2\x28\xA1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharsetUtilTest, IsAscii) {
  EXPECT_TRUE(IsAscii(std::string(1000, 'a')));
  std::string s(1000, 'a');
  for (size_t at : {0u, 15u, 63u, 64u, 999u}) {
    std::string t = s;
    t[at] = '\x80';
    EXPECT_FALSE(IsAscii(t)) << at;
  }
}

// The vector decoder must agree with the platform's reference decoder on any bytes,
// including lone surrogates, swapped pairs and odd lengths.
TEST(CharsetUtilTest, Utf16DecoderAgreesWithReferenceOnRandomUnits) {
  std::mt19937 rng(42);
  const unsigned units[] = {0x41, 0x0A, 0x0D, 0x00, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC,
                            0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFEFF, 0xFFFD, 0xFFFF};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    int len = static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) {
      // Mostly ASCII so that the eight-unit fast path is entered and left often.
      unsigned u = rng() % 3 ? 0x20 + rng() % 0x5F : units[rng() % std::size(units)];
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    if (rng() % 4 == 0) bytes.push_back('\x41');  // odd length
    for (bool be : {false, true}) {
      std::string input = bytes;
      if (be)
        for (size_t i = 0; i + 1 < input.size(); i += 2) std::swap(input[i], input[i + 1]);
      std::string out = "prefix";
      Utf16ToUtf8Append(input, be, out);
      ASSERT_EQ(out, "prefix" + Utf16ToUtf8(input, be)) << "round " << round << " be " << be;
    }
  }
}

}  // namespace
}  // namespace tabulon
