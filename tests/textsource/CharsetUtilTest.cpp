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

// The file bytes, the mark ReadFileBom must return, and the name DetectFileEncoding must give.
struct TBomCase {
  const char* name;
  std::string bytes;
  std::string bom;
  const char* detected;  // DetectFileEncoding
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const TBomCase& c, std::ostream* os) { *os << c.name; }

class BomTest : public testing::TestWithParam<TBomCase> {};

// The same file goes to both functions.
TEST_P(BomTest, MarkNameAndDetection) {
  const TBomCase& c = GetParam();
  test::TTempDir dir;
  std::string f = dir.Write("f.txt", c.bytes);
  EXPECT_EQ(ReadFileBom(f), c.bom);
  EXPECT_EQ(DetectFileEncoding(f), c.detected);
}

// With a mark, the name follows it; a UTF-32 LE mark begins with the UTF-16 LE mark and is taken
// as one. Without a full mark, the first four bytes decide: NULs at even offsets mean big-endian,
// at odd offsets little-endian, and all NULs count as big-endian. Fewer than four bytes, or no
// NULs, give UTF-8.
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

// Unlike DetectFileEncoding, no mark or a partial mark maps to "Ansi" here.
TEST(CharsetUtilTest, BomToEncodingName) {
  EXPECT_EQ(BomToEncodingName("\xEF\xBB\xBF"), "UTF-8");
  EXPECT_EQ(BomToEncodingName("\xFF\xFE"), "Unicode");
  EXPECT_EQ(BomToEncodingName("\xFE\xFF"), "Unicode Big Endian");
  EXPECT_EQ(BomToEncodingName(""), "Ansi");
  EXPECT_EQ(BomToEncodingName("\xEF\xBB"), "Ansi");
}

// A file read in an encoding that does not fit it: which problems are named, and
// which files pass (a header alone, NUL padding, text that fits).
TEST(CharsetUtilTest, EncodingProblems) {
  // CR LF breaks matter here. Read as UTF-16, the UTF-8 pair CR LF forms the single unit 0x0A0D,
  // which is no break; little-endian bytes read as big-endian turn 0x000D into 0x0D00. That is why
  // both mismatches report "hold no line break".
  const std::string text = "id,name\r\n1,Ann\r\n";
  const std::string le = Utf8ToUtf16(text, false), be = Utf8ToUtf16(text, true);
  struct Case {
    const char* name;
    std::string head;
    const char* declared;
    const char* resolved;
    const char* problem;  // a part of the message; "" for none
  } cases[] = {
      {"Utf8Fits", text, "UTF-8", "UTF-8", ""},
      {"AutoDetectNoMark", text, "Auto Detect", "UTF-8", ""},
      {"AnsiFits", "a;\xE9\n", "Ansi", "Ansi", ""},
      {"LeWithMarkFits", "\xFF\xFE" + le, "Unicode", "Unicode", ""},
      {"BeWithMarkAutoDetect", "\xFE\xFF" + be, "", "Unicode Big Endian", ""},
      {"HeaderOnlyAsUnicode", "i\0d\0", "Unicode", "Unicode", ""},
      {"NulPaddingIsNoText", text + std::string(64, '\0'), "UTF-8", "UTF-8", ""},
      {"UnknownNameIsAnsi", "a\n", "Latin9", "Latin9", ""},
      {"Utf8MarkAsUnicode", "\xEF\xBB\xBF" + text, "Unicode", "Unicode", "byte order mark of \"UTF-8\""},
      {"LeMarkAsBigEndian", "\xFF\xFE" + le, "Unicode Big Endian", "Unicode Big Endian",
       "byte order mark of \"Unicode\", but its encoding is set to \"Unicode Big Endian\""},
      {"BeMarkAsUtf8", "\xFE\xFF" + be, "UTF-8", "UTF-8", "byte order mark of \"Unicode Big Endian\""},
      {"Utf8MarkAsAnsi", "\xEF\xBB\xBF" + text, "Ansi", "Ansi", "byte order mark of \"UTF-8\""},
      {"LeAsUtf8", le, "UTF-8", "UTF-8", "a NUL in every other byte"},
      {"BeAsAnsi", be, "Ansi", "Ansi", "a NUL in every other byte"},
      {"Utf8AsUnicode", text, "Unicode", "Unicode", "hold no line break"},
      {"LeAsBigEndian", le, "Unicode Big Endian", "Unicode Big Endian", "hold no line break"},
  };
  for (const auto& c : cases) {
    // head is the start of the file, declared the chosen name, and resolved the name in effect,
    // which differs when the mark decides, as with the empty name in BeWithMarkAutoDetect.
    std::string problem = EncodingProblem(c.head, c.declared, c.resolved);
    if (*c.problem == 0)
      EXPECT_EQ(problem, "") << c.name;
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
  }
}

// Compared as a whole, so both the set of names and their order are checked.
TEST(CharsetUtilTest, EncodingNamesInChoiceOrder) {
  EXPECT_EQ(EncodingNames(),
            (std::vector<std::string>{"Auto Detect", "Ansi", "UTF-8", "Unicode", "Unicode Big Endian"}));
}

// All three entry points throw rather than return an empty answer; a directory path also counts as
// unopenable.
TEST(CharsetUtilTest, MissingFileRaisesOpenError) {
  test::TTempDir dir;
  EXPECT_THROW(ReadFileBom(dir.File("missing.csv")), EFOpenError);
  EXPECT_THROW(GuessEncodingName(dir.File("missing.csv")), EFOpenError);
  EXPECT_THROW(DetectFileEncoding(dir.Path()), EFOpenError);  // a folder is no text file
}

// ReadByteBefore(s, pos) returns the byte at pos - 1, so 3 gives 'c' and 1 gives 'a'. It restores
// the stream position (1 here) and returns 0 when no such byte exists: at 0, or past the 3-byte
// end.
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
  // Alone, and behind a long ASCII run so that the sequence crosses a 32-byte block.
  for (const std::string& s : {c.bytes, std::string(30, 'x') + c.bytes + std::string(40, 'y')}) {
    // The vector validator and the portable one must both give the expected answer.
    EXPECT_EQ(IsStrictUtf8(s), c.valid);
    EXPECT_EQ(IsStrictUtf8Portable(s), c.valid);
  }
}

// Valid cases reach U+FFFD and the highest code point. Invalid ones cover a stray Latin-1 byte,
// lone and bad continuations, overlong forms of each length, a surrogate, values above the
// maximum, an F5 lead and truncation at the end.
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

// The vector validator against the platform's code-point decoder, on random bytes
// made mostly of pieces of valid and broken sequences, at every length around the
// 16-byte blocks.
TEST(CharsetUtilTest, StrictUtf8AgreesWithReferenceOnRandomBytes) {
  std::mt19937 rng(99);
  // The first five pieces are valid alone; the rest are cut, overlong, surrogate, out-of-range or
  // illegal lead bytes. A cut piece can be completed by the next one, so only the reference
  // decides validity.
  const std::vector<std::string> pieces{"a", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82",
                                        "\xF0\x9F", "\x80", "\xBF", "\xC0\x80", "\xED\xA0\x80", "\xED\x9F\xBF",
                                        "\xF4\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF8", "\xFF", "\xE0\xA0\x80",
                                        "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xF5\x80\x80\x80", "\xC1\xBF"};
  int invalid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    int len = static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) {
      // Long valid stretches, so that the faulty piece lands anywhere in a block.
      s += rng() % 8 ? pieces[rng() % 5] : pieces[rng() % pieces.size()];
    }
    // IsValidUtf8 from the platform header serves as the reference.
    bool expected = IsValidUtf8(s);
    invalid += !expected;
    ASSERT_EQ(IsStrictUtf8(s), expected) << testing::PrintToString(s);
    ASSERT_EQ(IsStrictUtf8Portable(s), expected) << testing::PrintToString(s);
  }
  // Both bounds make sure the random mix yields many valid and many invalid strings.
  EXPECT_GT(invalid, 1000);
  EXPECT_LT(invalid, 19000);
}

TEST(CharsetUtilTest, IsAscii) {
  EXPECT_TRUE(IsAscii(std::string(1000, 'a')));
  std::string s(1000, 'a');
  // The high byte goes at the start, at the last byte of a 16-byte group, on both sides of offset
  // 64, and in the short stretch after the last full group.
  for (size_t at : {0u, 15u, 63u, 64u, 999u}) {
    std::string t = s;
    t[at] = '\x80';
    EXPECT_FALSE(IsAscii(t)) << at;
  }
}

// The vector decoder must agree with the platform's reference decoder on any bytes,
// including lone surrogates, pairs cut by the eight-unit groups and odd lengths.
TEST(CharsetUtilTest, Utf16DecoderAgreesWithReferenceOnRandomUnits) {
  std::mt19937 rng(42);
  const unsigned units[] = {0x0A, 0x0D, 0x00, 0x7F, 0x80, 0xE9, 0xFC, 0x7FF, 0x800, 0x20AC,
                            0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFEFF, 0xFFFD, 0xFFFF};
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    int len = static_cast<int>(rng() % 60);
    // Each unit is non-ASCII with probability mix/8, so rounds with mix 0 are pure ASCII.
    int mix = static_cast<int>(rng() % 4);  // how often a unit is not ASCII
    for (int i = 0; i < len; ++i) {
      unsigned u = 0x20 + rng() % 0x5F;
      // Half the time a value from 0x80 to 0x7FF, which needs two UTF-8 bytes; otherwise a listed
      // unit: breaks, NUL, surrogate halves, FEFF, FFFD or FFFF.
      if (static_cast<int>(rng() % 8) < mix) u = rng() % 2 ? 0x80 + rng() % 0x780 : units[rng() % std::size(units)];
      // Stored little-endian: low byte first.
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    // One lone trailing byte that forms no whole unit.
    if (rng() % 4 == 0) bytes.push_back('\x41');  // odd length
    for (bool be : {false, true}) {
      std::string input = bytes;
      if (be)
        for (size_t i = 0; i + 1 < input.size(); i += 2) std::swap(input[i], input[i + 1]);
      const std::string expected = Utf16ToUtf8(input, be);
      // The "prefix" checks that Utf16ToUtf8Append adds to the string instead of replacing it.
      std::string out = "prefix";
      Utf16ToUtf8Append(input, be, out);
      ASSERT_EQ(out, "prefix" + expected) << "round " << round << " be " << be;
      // The buffer is sized by Utf16ToUtf8MaxSize for this input length, then cut to the byte
      // count the decoder returns.
      std::string portable(Utf16ToUtf8MaxSize(input.size()), '\0');
      portable.resize(Utf16ToUtf8Portable(input, be, portable.data()));
      ASSERT_EQ(portable, expected) << "round " << round << " be " << be;
    }
  }
}

}  // namespace
}  // namespace tabulon
