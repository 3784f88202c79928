// TBlockTextReader: every byte-level case is read whole (the file copied into memory
// and cut in 4 MiB blocks) and again streamed from the file in tiny blocks, so that
// every cut lands inside CR LF pairs, multi-byte characters and UTF-16 units.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"
#include "platform/AnsiCodePage.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"

namespace tabulon {
namespace {

using std::string_literals::operator""s;
using TLines = std::vector<std::string>;

// Turns UTF-8 text into UTF-16 little-endian bytes with no byte order mark; the cases that want a
// mark put "\xFF\xFE" in front of it themselves.
std::string Le(std::string_view utf8) { return Utf8ToUtf16(utf8, false); }
// Same as Le, but in big-endian byte order.
std::string Be(std::string_view utf8) { return Utf8ToUtf16(utf8, true); }

// A named block layout; the name is streamed into each failure message, so a mismatch says which
// layout produced it.
struct TLayout {
  const char* name;
  TBlockTextReaderLimits limits;
};

// Sets only the block size and the memory copy limit. Every other field keeps its default, such as
// MaxLineBytes, which OverLongLineIsRefused sets by hand.
TBlockTextReaderLimits Limits(size_t block, int64_t memoryCopyLimit) {
  TBlockTextReaderLimits l;
  l.BlockSize = block;
  l.MemoryCopyLimit = memoryCopyLimit;
  return l;
}

// Eight layouts: 4 MiB blocks under a 1 GiB copy limit read the file from memory, then the default
// limits, then blocks of 1, 2, 3 and 7 bytes, where a copy limit of 0 makes the reader stream from
// the file. Tests pick entries by index: [0] is "whole", [1] "streamed", [6] "memory7" and [7]
// "stream7". Reordering the list silently changes what those tests cover.
const std::vector<TLayout>& Layouts() {
  static const std::vector<TLayout> layouts{
      {"whole", Limits(4194304, 1 << 30)},   {"streamed", TBlockTextReaderLimits{}}, {"memory1", Limits(1, 1 << 30)},
      {"stream1", Limits(1, 0)},             {"stream2", Limits(2, 0)},        {"stream3", Limits(3, 0)},
      {"memory7", Limits(7, 1 << 30)},       {"stream7", Limits(7, 0)},
  };
  return layouts;
}

// Reads every line and checks the reader's bookkeeping on the way. The line number must equal the
// count of lines delivered so far, and at the end the byte position must have reached the file
// size.
TLines ReadLines(const std::string& file, const std::string& encoding, const TBlockTextReaderLimits& limits) {
  TBlockTextReader r(limits);
  r.Open(file);
  r.SetEncodingName(encoding);
  TLines lines;
  while (r.HasMoreLines()) {
    r.ReadLine();
    // Copied before HasMoreLines runs, so the checks below compare against the text as it stood
    // when ReadLine returned.
    const std::string line(r.CurrentLineView());
    // The line stays readable, as a view too, while the reader looks ahead into
    // the next block.
    const bool more = r.HasMoreLines();
    EXPECT_EQ(r.CurrentLineView(), line);
    EXPECT_EQ(r.CurrentLine(), line);
    lines.push_back(line);
    EXPECT_EQ(r.LineNo(), static_cast<int64_t>(lines.size()));
    // Stops on the look-ahead answer already taken. 100000 lines is far beyond any case here, so
    // reaching it means the reader kept producing lines; the comparison then fails instead of the
    // test hanging.
    if (!more || lines.size() > 100000) break;  // (a reader that never ends)
  }
  // This must hold even for files ending in NUL padding or without a final line break, whose
  // trailing bytes still count as consumed.
  EXPECT_EQ(r.BytePosition(), r.FileSize());
  return lines;
}

struct TReadCase {
  const char* name;
  std::string bytes;
  const char* encoding;
  TLines lines;
};

// Lets gtest print a case by its name instead of dumping its raw bytes.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.name; }

class BlockReadTest : public testing::TestWithParam<TReadCase> {};

// One temp file per case, read in all eight layouts; the layout name tags each mismatch.
TEST_P(BlockReadTest, SameLinesInEveryBlockLayout) {
  const TReadCase& c = GetParam();
  test::TTempDir dir;
  std::string f = dir.Write("in.txt", c.bytes);
  for (const TLayout& layout : Layouts()) EXPECT_EQ(ReadLines(f, c.encoding, layout.limits), c.lines) << layout.name;
}

// Two-, three- and four-byte UTF-8 characters plus the UTF-8 mark, so one-, two- and three-byte
// blocks cut inside them.
const std::string kEuro = "\xE2\x82\xAC";
const std::string kSmile = "\xF0\x9F\x98\x80";
const std::string kEAcute = "\xC3\xA9";
const std::string kMark = "\xEF\xBB\xBF";

// Rules pinned down here: LF, CR LF and a lone CR each end a line, and "\r\r\n" is two breaks. A
// break at the very end adds no empty line, yet a file that is only a break or only a mark yields
// one empty line. A mark is dropped only at the file start, and trailing NULs are dropped. A line
// failing UTF-8 is decoded on the ANSI page by itself. An odd last byte or a lone surrogate gives
// a replacement character. In UTF-16, the bytes 0x0A and 0x0D inside other units are no breaks.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockReadTest,
    testing::Values(
        TReadCase{"EmptyFile", "", "UTF-8", {}},
        TReadCase{"NoLineBreakAtEnd", "a,b\nc,d", "UTF-8", {"a,b", "c,d"}},
        TReadCase{"LfAtEndGivesNoEmptyLine", "a\n", "UTF-8", {"a"}},
        TReadCase{"CrLf", "a\r\nb\r\n", "UTF-8", {"a", "b"}},
        TReadCase{"LoneCr", "a\rb\rc", "UTF-8", {"a", "b", "c"}},
        TReadCase{"MixedBreaks", "a\r\nb\nc\rd", "Ansi", {"a", "b", "c", "d"}},
        TReadCase{"BlankLinesCount", "a\n\n\r\n\rb", "UTF-8", {"a", "", "", "", "b"}},
        TReadCase{"OnlyALineBreak", "\r\n", "UTF-8", {""}},
        TReadCase{"CrThenCrLf", "a\r\r\nb", "UTF-8", {"a", "", "b"}},
        TReadCase{"MultiByteCharacters", "x" + kEAcute + kEuro + "\n" + kSmile + kSmile + "\n" + kEuro, "UTF-8",
                  {"x" + kEAcute + kEuro, kSmile + kSmile, kEuro}},
        TReadCase{"Utf8MarkRemoved", kMark + "id\nx", "UTF-8", {"id", "x"}},
        TReadCase{"Utf8MarkAutoDetect", kMark + "id\nx", "Auto Detect", {"id", "x"}},
        TReadCase{"Utf8MarkReadAsAnsiKeepsItsCharacters", kMark + "id", "Ansi",
                  {"\xC3\xAF\xC2\xBB\xC2\xBF" "id"}},
        TReadCase{"Utf8MarkAloneGivesOneEmptyLine", kMark, "UTF-8", {""}},
        TReadCase{"FeffInsideFirstLineIsKept", "a" + kMark + "b\n" + kMark + "c", "UTF-8",
                  {"a" + kMark + "b", kMark + "c"}},
        TReadCase{"Utf8WithoutMarkAutoDetectReadsUtf8", "caf" + kEAcute, "Auto Detect", {"caf" + kEAcute}},
        TReadCase{"AnsiWithoutMarkAutoDetectReadsAnsi", "caf\xE9\n" + kEAcute, "Auto Detect",
                  {"caf" + kEAcute, "\xC3\x83\xC2\xA9"}},
        TReadCase{"Utf16LeWithoutMarkAutoDetect", Le("a\n" + kEuro), "Auto Detect", {"a", kEuro}},
        TReadCase{"Utf16BeWithoutMarkAutoDetect", Be("a\n" + kEuro), "Auto Detect", {"a", kEuro}},
        TReadCase{"OneBadLineKeepsTheOthersUtf8", "caf" + kEAcute + "\nna\xEFve\r\n" + kEuro + "\rx\xE9", "UTF-8",
                  {"caf" + kEAcute, "na\xC3\xAFve", kEuro, "x" + kEAcute}},
        TReadCase{"InvalidUtf8ReadAsAnsi", "caf\xE9\nna\xEFve", "UTF-8", {"caf" + kEAcute, "na\xC3\xAFve"}},
        TReadCase{"InvalidUtf8WithMarkDropsTheMark", kMark + "caf\xE9", "UTF-8", {"caf" + kEAcute}},
        TReadCase{"AnsiHighBytes", "M\xFCller;\x80\n\x81", "Ansi", {"M\xC3\xBCller;" + kEuro, "\xC2\x81"}},
        TReadCase{"UnknownNameReadsAnsi", "\xE9", "Latin-1", {kEAcute}},
        TReadCase{"NulPaddingDropped", "a\nb\0\0\0"s, "UTF-8", {"a", "b"}},
        TReadCase{"NulAfterFinalBreak", "a\n\0"s, "Ansi", {"a"}},
        TReadCase{"OnlyNuls", "\0\0\0\0"s, "UTF-8", {}},
        TReadCase{"Utf16LeMark", "\xFF\xFE" + Le("id,n\r\n1," + kEuro + "\r\n"), "Auto Detect", {"id,n", "1," + kEuro}},
        TReadCase{"Utf16BeMark", "\xFE\xFF" + Be("id\n" + kSmile + "x\r" + kEAcute), "Auto Detect",
                  {"id", kSmile + "x", kEAcute}},
        TReadCase{"Utf16LeWithoutMark", Le("a\nb"), "Unicode", {"a", "b"}},
        TReadCase{"Utf16BeWithoutMark", Be("a\r\nb"), "Unicode Big Endian", {"a", "b"}},
        TReadCase{"Utf16MarkAlone", "\xFF\xFE", "Unicode", {""}},
        TReadCase{"Utf16OddByteCount", Le("a\nb") + "c", "Unicode", {"a", "b\xEF\xBF\xBD"}},
        TReadCase{"Utf16LoneSurrogate", Le("a") + "\x3D\xD8" + Le("b\n"), "Unicode", {"a\xEF\xBF\xBD" "b"}},
        TReadCase{"Utf16NulPadding", Le("a\n") + "\0\0\0\0"s, "Unicode", {"a"}},
        TReadCase{"Utf16BytesThatLookLikeBreaks", "\x0A\x01\x0D\x02"s, "Unicode", {"\xC4\x8A\xC8\x8D"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The NUL sits at byte 1 because Le writes 'a' as the pair 'a', 0. The message counts bytes from 0
// and names the line and the declared encoding.
TEST(BlockTextReaderTest, Utf16ReadAsAnsiIsANulError) {
  // Every other byte of UTF-16 text is a NUL: reading it as "Ansi" is a wrong choice
  // of encoding, and the reader says so instead of dropping text.
  test::TTempDir dir;
  std::string f = dir.Write("u.txt", Le("ab\ncd\n"));
  for (const TLayout& layout : Layouts()) {
    TBlockTextReader r(layout.limits);
    r.Open(f);
    r.SetEncodingName("Ansi");
    try {
      r.ReadLine();
      // Reached only if ReadLine returned normally; ADD_FAILURE lets the remaining layouts still
      // run.
      ADD_FAILURE() << layout.name << ": no error";
    } catch (const ETextDecodeError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Line 1 of file \"" + f + "\" holds a NUL character at byte 1: it is binary or not in the encoding \"Ansi\"");
    }
  }
}

TEST(BlockTextReaderTest, NulInsideTextIsAnErrorThatStays) {
  // The lines before the one holding the NUL are delivered whatever the block
  // sizes; the error names that line and the byte.
  test::TTempDir dir;
  struct {
    std::string bytes;
    const char* encoding;
    int64_t offset;
    TLines before;
  } cases[] = {
      {"a,b\nc\0d\ne\n"s, "UTF-8", 5, {"a,b"}},
      {"a\n\0\0\nb"s, "Ansi", 2, {"a"}},
      {"x\0y\nz\n"s, "Ansi", 1, {}},
      {"h\r\n1\r\n2\r\n3\r4\0\r\n5\r\n"s, "Ansi", 12, {"h", "1", "2", "3"}},
      {Le("a\nb") + "\0\0"s + Le("c"), "Unicode", 6, {"a"}},
      {Be("x\n") + "\0\0"s + Be("\n"), "Unicode Big Endian", 4, {"x"}},
  };
  for (const auto& c : cases) {
    std::string f = dir.Write("nul.txt", c.bytes);
    for (const TLayout& layout : Layouts()) {
      TBlockTextReader r(layout.limits);
      r.Open(f);
      r.SetEncodingName(c.encoding);
      TLines got;
      std::string message;
      // Only ETextDecodeError is caught; any other exception escapes and fails the test.
      try {
        while (r.HasMoreLines()) {
          r.ReadLine();
          got.push_back(r.CurrentLine());
        }
      } catch (const ETextDecodeError& e) {
        message = e.what();
      }
      EXPECT_EQ(got, c.before) << layout.name << " " << c.encoding;
      // find(...) == 0 demands that the message starts with the line number. When nothing was
      // thrown, the message is empty, find gives npos and the check fails.
      EXPECT_EQ(message.find("Line " + std::to_string(c.before.size() + 1) + " of file"), 0u)
          << layout.name << " " << message;
      EXPECT_NE(message.find("NUL character at byte " + std::to_string(c.offset) + ":"), std::string::npos)
          << layout.name << " " << message;
      // Asking again does not skip past the bad text.
      EXPECT_THROW(r.ReadLine(), ETextDecodeError) << layout.name;
      EXPECT_THROW(r.HasMoreLines(), ETextDecodeError) << layout.name;
    }
  }
}

TEST(BlockTextReaderTest, BinaryFileIsRefused) {
  test::TTempDir dir;
  std::mt19937 rng(7);
  std::string bytes;
  // 200000 bytes from a fixed seed, so the input is the same on every run.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(rng()));
  // Four NULs at an even offset give a NUL byte for 8-bit reading and two zero units in UTF-16 of
  // either byte order, whatever the random bytes around them.
  bytes.replace(100, 4, "\0\0\0\0"s);  // as in any binary header
  std::string f = dir.Write("image.bin", bytes);
  // Every encoding name the reader offers, so no choice lets the file through as text.
  for (const char* enc : {"Auto Detect", "Ansi", "UTF-8", "Unicode", "Unicode Big Endian"}) {
    TBlockTextReader r;
    r.Open(f);
    r.SetEncodingName(enc);
    // If the reader reported no more lines before reaching the NUL, the loop would end without a
    // throw and the expectation would fail.
    EXPECT_THROW(
        {
          while (r.HasMoreLines()) r.ReadLine();
        },
        ETextDecodeError)
        << enc;
  }
}

TEST(BlockTextReaderTest, BinaryWithoutNulsReadsAsAnsiText) {
  // Bytes 1..255 without NUL: invalid UTF-8 falls back to the ANSI page, every byte
  // becomes a character, nothing is lost.
  test::TTempDir dir;
  std::string bytes;
  // Byte values 1..255, three times over. Byte 10 comes before 13, so LF and CR never form a pair;
  // each round holds two single breaks.
  for (int round = 0; round < 3; ++round)
    for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  std::string f = dir.Write("bin.dat", bytes);
  for (const TLayout& layout : Layouts()) {
    TLines lines = ReadLines(f, "UTF-8", layout.limits);
    std::string joined;
    for (const auto& l : lines) joined += l + "\n";
    // Counts characters, not bytes. After the ANSI fallback, bytes 128..255 become multi-byte
    // UTF-8, so only a character count shows one character per byte; the join adds one "\n" per
    // line, hence the lines.size() term.
    size_t chars = Utf8Length(joined);
    // 3 x 255 bytes, of which 3 x 2 are CR and LF (CR LF pairs count as one break).
    EXPECT_EQ(chars, 3u * 253u + lines.size()) << layout.name;
  }
}

TEST(BlockTextReaderTest, AnsiDecodingMatchesTheCodePage) {
  // Every byte but the line breaks and NUL, in runs long and short, on two pages.
  test::TTempDir dir;
  std::mt19937 rng(5);
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    // Three times in four this is a printable byte from 0x20 to 0x7F; otherwise any byte from 1 to
    // 255, so 0 never appears. CR and LF then become 'x', leaving one line that must equal the
    // page's own decoding of all bytes.
    unsigned char b = static_cast<unsigned char>(rng() % 4 ? 0x20 + rng() % 0x60 : 1 + rng() % 255);
    bytes.push_back(b == '\n' || b == '\r' ? 'x' : static_cast<char>(b));
  }
  std::string f = dir.Write("ansi.txt", bytes);
  for (const char* page : {"windows-1252", "CP1251"}) {
    ForceAnsiCodePage(page);
    // Only "whole" and "stream7": one read from memory and one streamed in 7-byte blocks.
    for (const TLayout& layout : {Layouts()[0], Layouts()[7]})
      EXPECT_EQ(ReadLines(f, "Ansi", layout.limits), TLines{AnsiCodePage().Decode(bytes)}) << page << " " << layout.name;
  }
  ForceAnsiCodePage("");
}

TEST(BlockTextReaderTest, InvalidUtf8FallsBackPerLine) {
  // One Latin-1 byte spoils its own line only, however the blocks fall; the
  // first such line is logged once, when it is read, with its number.
  test::TTempDir dir;
  std::string f = dir.Write("mixed.txt", kEAcute + "\n\n\xE9\n" + kEAcute + "\n\xE8\n");
  const TLines expected{kEAcute, "", kEAcute, kEAcute, "\xC3\xA8"};
  // Built from AnsiCodePage().Name(), so the expected text matches whichever page is active.
  const std::string warning = "line 3 is not valid UTF-8; read as " + AnsiCodePage().Name();
  for (const TLayout& layout : Layouts()) {
    // A fresh appender for each layout, so each log text holds only that one read.
    TMemoryLogAppender log(0, llDebug);
    TLog::Global().AddAppender(&log);
    TLines lines = ReadLines(f, "UTF-8", layout.limits);
    // Removed before the local appender is destroyed at the end of the iteration.
    TLog::Global().RemoveAppender(&log);
    EXPECT_EQ(lines, expected) << layout.name;
    std::string text = log.GetText();
    EXPECT_NE(text.find("[warn]\t" + warning + "\r\n"), std::string::npos) << layout.name << text;
    // The first and last match at the same place means a single warning; the EXPECT_NE above rules
    // out none.
    EXPECT_EQ(text.find("not valid UTF-8"), text.rfind("not valid UTF-8")) << layout.name << text;
  }
  // Nothing is logged before the line is reached, nor when logging is off.
  TMemoryLogAppender log(0, llDebug);
  TLog::Global().AddAppender(&log);
  {
    TBlockTextReader r;
    r.Open(f);
    r.SetEncodingName("UTF-8");
    r.ReadLine();
    r.ReadLine();
    EXPECT_FALSE(r.LoggedFallback());
    r.LogFallback = false;
    while (r.HasMoreLines()) r.ReadLine();
    EXPECT_FALSE(r.LoggedFallback());
  }
  TLog::Global().RemoveAppender(&log);
  EXPECT_EQ(log.GetText().find("not valid UTF-8"), std::string::npos);
}

// "Auto Detect" without a mark judges the first MiB: a character cut by its end
// does not count against the file, a bad byte inside it makes the file ANSI, and
// a bad line after it is read as ANSI alone.
TEST(BlockTextReaderTest, AutoDetectJudgesTheFirstMebibyte) {
  test::TTempDir dir;
  // One byte short of 1 MiB, so offset 1048575 is the last byte judged. In CutCharacter, é's
  // second byte lies at 1048576, just past it. In BadLineLater, the \xE9 line lies past it, so
  // only that line falls back. In BadByteFirst, \xE9 at offset 0 makes the whole file ANSI, so é's
  // two bytes become two characters.
  const std::string ascii(1048575, 'a');
  struct Case {
    const char* name;
    std::string bytes;
    const char* resolved;
    TLines lines;
  } cases[] = {
      {"CutCharacter", ascii + kEAcute + "\n" + kEuro, "UTF-8", {ascii + kEAcute, kEuro}},
      {"BadLineLater", ascii + "\n" + kEAcute + "\n\xE9", "UTF-8", {ascii, kEAcute, kEAcute}},
      {"BadByteFirst", "\xE9" + ascii + "\n" + kEAcute, "Ansi", {kEAcute + ascii, "\xC3\x83\xC2\xA9"}},
      {"PureAscii", "a,b\n1,2", "UTF-8", {"a,b", "1,2"}},
      {"Empty", "", "UTF-8", {}},
  };
  for (const auto& c : cases) {
    std::string f = dir.Write("auto.txt", c.bytes);
    TBlockTextReader r;
    r.Open(f);
    r.SetEncodingName("Auto Detect");
    // Resolved at SetEncodingName, before any line is read.
    EXPECT_EQ(r.EncodingName(), c.resolved) << c.name;
    for (const TLayout& layout : {Layouts()[0], Layouts()[1], Layouts()[6]})
      EXPECT_EQ(ReadLines(f, "Auto Detect", layout.limits), c.lines) << c.name << " " << layout.name;
  }
}

// Random text with every kind of line break and multi-byte character, in all three
// Unicode encodings, compared with a plain reference split, in every block layout.
TEST(BlockTextReaderTest, RandomTextMatchesReferenceSplit) {
  test::TTempDir dir;
  std::mt19937 rng(1234);
  // CR, LF and CR LF are all pieces, so random neighbours also form "\r\r\n" and "\n\r", and a CR
  // piece followed by an LF piece merges into one CR LF break.
  const std::vector<std::string> pieces{"a", "b", ",", " ", "\t", "\n", "\r", "\r\n", kEAcute, kEuro, kSmile, "\"", "x"};
  for (int round = 0; round < 30; ++round) {
    std::string text;
    int len = 1 + static_cast<int>(rng() % 120);
    for (int i = 0; i < len; ++i) text += pieces[rng() % pieces.size()];
    TLines expected;
    {
      // Reference split: cut at each CR or LF, count CR LF once, and stop after a stretch with no
      // break, so a final break adds no empty line. Example: "a\r\n\rb" gives "a", "", "b".
      size_t p = 0;
      while (p < text.size()) {
        size_t q = text.find_first_of("\r\n", p);
        if (q == std::string::npos) q = text.size();
        expected.push_back(text.substr(p, q - p));
        if (q == text.size()) break;
        p = q + 1;
        if (text[q] == '\r' && p < text.size() && text[p] == '\n') ++p;
      }
    }
    // The same text four ways: UTF-8 declared, UTF-8 with mark under Auto Detect, UTF-16 LE with
    // mark under Auto Detect, and UTF-16 BE without mark declared by name.
    struct {
      std::string bytes;
      const char* encoding;
    } forms[] = {{text, "UTF-8"}, {kMark + text, "Auto Detect"}, {"\xFF\xFE" + Le(text), "Auto Detect"},
                 {Be(text), "Unicode Big Endian"}};
    for (const auto& form : forms) {
      std::string f = dir.Write("r.txt", form.bytes);
      // ASSERT stops at the first mismatch, so one broken round does not flood the output.
      for (const TLayout& layout : Layouts())
        ASSERT_EQ(ReadLines(f, form.encoding, layout.limits), expected)
            << "round " << round << " " << form.encoding << " " << layout.name;
    }
  }
}

TEST(BlockTextReaderTest, TenMiBLineIsDeliveredWhole) {
  test::TTempDir dir;
  // 10 MiB, more than two 4 MiB blocks, with a comma every 1000 bytes. Below, lines[1] == big sits
  // inside EXPECT_TRUE so a failure does not print 10 MiB.
  std::string big(10 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 1000) big[i] = ',';
  std::string f = dir.Write("long.csv", "head\n" + big + "\r\nshort\n");
  for (const TLayout& layout : {Layouts()[0], Layouts()[1]}) {
    TLines lines = ReadLines(f, "UTF-8", layout.limits);
    ASSERT_EQ(lines.size(), 3u) << layout.name;
    EXPECT_EQ(lines[0], "head");
    EXPECT_TRUE(lines[1] == big) << layout.name;
    EXPECT_EQ(lines[2], "short");
  }
}

TEST(BlockTextReaderTest, Utf16LinesCrossingFourMiBCuts) {
  test::TTempDir dir;
  std::string text;
  int n = 0;
  while (text.size() < (9u << 20) / 2) text += std::to_string(n++) + ";" + kEuro + "\r\n";
  std::string f = dir.Write("wide.csv", "\xFF\xFE" + Le(text));
  // A copy limit of 0 streams from the file. No encoding is set, so the file's mark alone must
  // lead to UTF-16 decoding.
  TBlockTextReader r(Limits(4194304, 0));
  r.Open(f);
  int i = 0;
  while (r.HasMoreLines()) {
    r.ReadLine();
    // ASSERT ends the loop at the first wrong line, tagged with its index.
    ASSERT_EQ(r.CurrentLine(), std::to_string(i) + ";" + kEuro) << i;
    ++i;
  }
  EXPECT_EQ(i, n);
}

TEST(BlockTextReaderTest, OverLongLineIsRefused) {
  test::TTempDir dir;
  std::string f = dir.Write("l.txt", "ok\n" + std::string(1000, 'y') + "\nz");
  TBlockTextReaderLimits limits = Limits(64, 0);
  limits.MaxLineBytes = 500;
  TBlockTextReader r(limits);
  r.Open(f);
  r.ReadLine();
  EXPECT_EQ(r.CurrentLine(), "ok");
  try {
    r.ReadLine();
    FAIL() << "no error";
  } catch (const ETextDecodeError& e) {
    EXPECT_EQ(std::string(e.what()), "Line 2 of file \"" + f + "\" is longer than 500 bytes");
  }
}

TEST(BlockTextReaderTest, ResetAndStartPosition) {
  test::TTempDir dir;
  // The 3-byte mark plus "h1\n" puts "r2" at byte 6, the offset passed to SetStartPosition below.
  std::string f = dir.Write("r.csv", kMark + "h1\nr2\nr3\n");
  for (const TLayout& layout : Layouts()) {
    TBlockTextReader r(layout.limits);
    r.Open(f);
    r.SetEncodingName("UTF-8");
    r.ReadLine();
    r.ReadLine();
    EXPECT_EQ(r.CurrentLine(), "r2");
    EXPECT_EQ(r.LineNo(), 2);
    // The start position is still 0 here, so Reset returns to the file start.
    r.Reset();
    EXPECT_EQ(r.LineNo(), 0);
    r.ReadLine();
    EXPECT_EQ(r.CurrentLine(), "h1") << layout.name << ": the mark is removed again after Reset";
    r.SetStartPosition(6);  // just after "h1\n"
    EXPECT_EQ(r.StartPosition(), 6);
    r.ReadLine();
    EXPECT_EQ(r.CurrentLine(), "r2") << layout.name;
    // Reset now returns to byte 6 rather than the file start.
    r.Reset();
    r.ReadLine();
    EXPECT_EQ(r.CurrentLine(), "r2") << layout.name;
    r.ReadLine();
    r.ReadLine();  // past the end
    EXPECT_EQ(r.CurrentLine(), "");
    // Three ReadLine calls since Reset, the last one past the end, leave LineNo at 3.
    EXPECT_EQ(r.LineNo(), 3);
    EXPECT_FALSE(r.HasMoreLines());
    // A start position beyond the file is clamped to the file size, leaving nothing to read.
    r.SetStartPosition(1000);
    EXPECT_EQ(r.StartPosition(), r.FileSize());
    EXPECT_FALSE(r.HasMoreLines());
  }
}

// A Reset keeps the bytes of the window when it still starts at the start
// position; after any number of lines read, the lines read again are the same.
TEST(BlockTextReaderTest, ResetAfterAnyNumberOfLinesReadsTheSameLines) {
  test::TTempDir dir;
  std::mt19937 rng(11);
  std::string text = kMark;
  // 60 lines, each of 0 to 8 copies of one letter, so some lines are empty. Lines whose index
  // divides by 3 end in LF, the rest in CR LF.
  for (int i = 0; i < 60; ++i) text += std::string(rng() % 9, 'a' + i % 26) + (i % 3 ? "\r\n" : "\n");
  std::string f = dir.Write("reset.csv", text);
  for (const TLayout& layout : Layouts()) {
    TLines all = ReadLines(f, "UTF-8", layout.limits);
    // k = 0 resets before any read and 60 after the last line; the values between reset after
    // reads that leave the window at different places.
    for (size_t k : {0u, 1u, 2u, 5u, 30u, 60u}) {
      TBlockTextReader r(layout.limits);
      r.Open(f);
      r.SetEncodingName("UTF-8");
      for (size_t i = 0; i < k; ++i) r.ReadLine();
      r.Reset();
      TLines again;
      while (r.HasMoreLines()) {
        r.ReadLine();
        again.push_back(r.CurrentLine());
      }
      EXPECT_EQ(again, all) << layout.name << " after " << k << " lines";
      // After a full read the count is exact, and the estimate equals the true 60 lines.
      EXPECT_TRUE(r.LineCountExact());
      EXPECT_EQ(r.LineCountEstimate(), 60) << layout.name;
    }
  }
}

TEST(BlockTextReaderTest, EncodingNameResolution) {
  test::TTempDir dir;
  // A big-endian mark followed by the single unit "x".
  std::string f = dir.Write("w.csv", "\xFE\xFF" + Be("x"));
  TBlockTextReader r;
  r.Open(f);
  // Open already takes the name from the mark before any encoding is set.
  EXPECT_EQ(r.EncodingName(), "Unicode Big Endian");
  // An empty name keeps the one already resolved.
  r.SetEncodingName("");
  EXPECT_EQ(r.EncodingName(), "Unicode Big Endian");
  r.SetEncodingName("utf-8");  // names compare exactly: not UTF-8, so ANSI
  EXPECT_EQ(r.EncodingName(), "utf-8");
  r.SetEncodingName("Auto Detect");
  // Switching back to Auto Detect follows the mark again; Bom returns its two raw bytes.
  r.ReadLine();
  EXPECT_EQ(r.CurrentLine(), "x");
  EXPECT_EQ(r.Bom(), "\xFE\xFF");
}

TEST(BlockTextReaderTest, EmptyFileHasNoLines) {
  test::TTempDir dir;
  TBlockTextReader r;
  r.Open(dir.Write("e.csv", ""));
  EXPECT_FALSE(r.HasMoreLines());
  // ReadLine on an empty file does not throw; it leaves an empty current line.
  r.ReadLine();
  EXPECT_EQ(r.CurrentLine(), "");
}

TEST(BlockTextReaderTest, OpenFailuresAreClearAndLeaveTheReaderClosed) {
  test::TTempDir dir;
  std::string good = dir.Write("good.csv", "a\nb\n");
  std::string gone = dir.Write("gone.csv", "x\n");
  // Deleted right after being written, so nothing exists at that path when Open runs.
  ASSERT_TRUE(::unlink(gone.c_str()) == 0);  // vanished between the caller's check and the open
  std::string fifo = dir.File("pipe");
  // A FIFO exists on disk but is no regular file; 0600 gives the owner read and write.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  TBlockTextReader r;
  // Opened and read once, so the loop below shows that a failed Open drops this file's state.
  r.Open(good);
  r.ReadLine();
  struct {
    std::string path;
    std::string cause;
  } bad[] = {{gone, "No such file or directory"}, {dir.Path(), "Is a directory"}, {fifo, "Not a regular file"}};
  for (const auto& b : bad) {
    try {
      r.Open(b.path);
      ADD_FAILURE() << b.path;
    } catch (const EFOpenError& e) {
      // The cause follows a fixed prefix; for the missing file and the directory it is the
      // system's error text for ENOENT and EISDIR.
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + b.path + "\". " + b.cause);
    }
    EXPECT_FALSE(r.HasMoreLines()) << "nothing of the previous file is left";
  }
  // A new Open after the failures works normally.
  r.Open(good);
  r.ReadLine();
  EXPECT_EQ(r.CurrentLine(), "a");
}

TEST(BlockTextReaderTest, UnreadableFileRaisesOpenError) {
  // Root bypasses permission checks, so mode 0 would not stop the read.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  test::TTempDir dir;
  std::string f = dir.Write("secret.csv", "a\n");
  // Mode 0 removes all read permission for the owner too.
  ASSERT_EQ(::chmod(f.c_str(), 0), 0);
  TBlockTextReader r;
  EXPECT_THROW(r.Open(f), EFOpenError);
}

TEST(BlockTextReaderTest, FileRemovedOrTruncatedWhileStreamed) {
  test::TTempDir dir;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line" + std::to_string(i) + "\n";
  std::string f = dir.Write("t.csv", text);
  {
    // Removed after Open: the open handle still reads the whole file.
    TBlockTextReader r(Limits(64, 0));
    r.Open(f);
    // On POSIX systems, an unlinked file stays readable through a descriptor already open, so all
    // 1000 lines arrive.
    ASSERT_EQ(::unlink(f.c_str()), 0);
    int n = 0;
    while (r.HasMoreLines()) r.ReadLine(), ++n;
    EXPECT_EQ(n, 1000);
  }
  f = dir.Write("t.csv", text);
  {
    // Cut short after Open: reading ends where the file now ends, without a hang.
    TBlockTextReader r(Limits(64, 0));
    r.Open(f);
    r.ReadLine();
    // 100 bytes hold line0 to line9 (6 bytes each, 60 in all), five 7-byte lines and part of one
    // more, so far fewer than 100 lines remain.
    ASSERT_EQ(::truncate(f.c_str(), 100), 0);
    // n starts at 1 for the line read before truncating; the cap of 5000 turns an endless loop
    // into a failure instead of a hang.
    int n = 1;
    while (r.HasMoreLines() && n < 5000) r.ReadLine(), ++n;
    EXPECT_LT(n, 100);
    EXPECT_FALSE(r.HasMoreLines());
  }
}

TEST(BlockTextReaderTest, MultiByteAnsiPageIsNotSplitAtCuts) {
  // GBK double-byte characters never contain a line break byte, so cutting after
  // line breaks keeps them whole even in one-byte blocks.
  struct TPageGuard {
    // Forces GBK for this test; the destructor resets the page however the test body ends.
    TPageGuard() { ForceAnsiCodePage("GBK"); }
    ~TPageGuard() { ForceAnsiCodePage(""); }
  } guard;
  test::TTempDir dir;
  // Two-byte GBK characters whose bytes are all 0x80 or above, so none of them equals CR or LF.
  std::string f = dir.Write("gbk.csv", "\xC4\xE3\xBA\xC3,1\r\n\xCA\xC0\xBD\xE7,2\r\n");
  for (const TLayout& layout : Layouts())
    EXPECT_EQ(ReadLines(f, "Ansi", layout.limits),
              (TLines{"\xE4\xBD\xA0\xE5\xA5\xBD,1", "\xE4\xB8\x96\xE7\x95\x8C,2"}))
        << layout.name;
}

TEST(ReadFirstLinesTest, TrimsRightAndStopsAtCount) {
  test::TTempDir dir;
  std::string f = dir.Write("f.csv", "\xEF\xBB\xBF  a,b \t\r\nc\x01\n\nd\ne\n");
  // Starts non-empty to show that the output is replaced, not appended to.
  TLines lines{"old"};
  ReadFirstLines(f, 4, lines, "Auto Detect");
  EXPECT_EQ(lines, (TLines{"  a,b", "c", "", "d"}));
  // Asks for more lines than exist: five come back, with the final LF adding no empty sixth.
  ReadFirstLines(f, 100, lines, "UTF-8");
  EXPECT_EQ(lines.size(), 5u);
  ReadFirstLines(f, 0, lines, "UTF-8");
  EXPECT_TRUE(lines.empty());
  // A missing file throws instead of leaving lines empty.
  EXPECT_THROW(ReadFirstLines(dir.File("none.csv"), 3, lines, "UTF-8"), EFOpenError);
}

}  // namespace
}  // namespace tabulon
