// Line counting by byte scan, and the process-wide count cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <ostream>
#include <string>

#include "common/TestUtil.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"
#include "textsource/FileLineCountCache.h"
#include "textsource/TxtFileLineCounter.h"

namespace tabulon {
namespace {

using std::string_literals::operator""s;

struct TCountCase {
  const char* name;
  std::string bytes;
  int64_t lines;
};

void PrintTo(const TCountCase& c, std::ostream* os) { *os << c.name; }

class LineCountTest : public testing::TestWithParam<TCountCase> {};

TEST_P(LineCountTest, Counts) {
  test::TTempDir dir;
  std::string f = dir.Write("c.txt", GetParam().bytes);
  EXPECT_EQ(CountFileLines(f), GetParam().lines);
}

// A reader counts on its way through the file: fed in pieces of any size, the
// tally must give the scan's count.
TEST_P(LineCountTest, TallyInPiecesCountsTheSame) {
  const std::string& bytes = GetParam().bytes;
  for (size_t piece : {1u, 2u, 3u, 7u, 1000u}) {
    TLineFeedTally tally(LineFeedUnitOf(std::string_view(bytes).substr(0, 4)));
    for (size_t i = 0; i < bytes.size(); i += piece) tally.Add(bytes.data() + i, std::min(piece, bytes.size() - i));
    EXPECT_EQ(tally.Lines(), GetParam().lines) << "pieces of " << piece;
    EXPECT_EQ(tally.Bytes(), static_cast<int64_t>(bytes.size()));
  }
}

// The reader that reads the file to its end knows its line count exactly, the
// same as the scan, and leaves it in the cache for the next reader.
TEST_P(LineCountTest, ReaderCountsOnItsWay) {
  test::TTempDir dir;
  std::string f = dir.Write("c.txt", GetParam().bytes);
  for (size_t block : {1u, 3u, 4194304u}) {
    TBlockTextReaderLimits limits;
    limits.BlockSize = block;
    TBlockTextReader r(limits);
    r.Open(f);
    while (r.HasMoreLines()) r.ReadLine();
    EXPECT_TRUE(r.LineCountExact()) << block;
    EXPECT_EQ(r.LineCountEstimate(), GetParam().lines) << block;
  }
  if (!GetParam().bytes.empty()) {
    EXPECT_EQ(TFileLineCountCache::CachedLineCount(f), GetParam().lines);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineCountTest,
    testing::Values(TCountCase{"Empty", "", 0}, TCountCase{"NoBreak", "a", 1}, TCountCase{"FinalLf", "a\n", 1},
                    TCountCase{"TwoLines", "a\nb", 2}, TCountCase{"CrLf", "a\r\nb\r\n", 2},
                    TCountCase{"BlankLastLine", "a\n\n", 2}, TCountCase{"CrOnlyIsOneLine", "a\rb\rc", 1},
                    TCountCase{"NulAfterFinalLf", "a\n\0"s, 1}, TCountCase{"NulAlone", "\0"s, 0},
                    TCountCase{"NulAfterText", "a\0"s, 1}, TCountCase{"TwoNulsAfterLf", "a\n\0\0"s, 2},
                    TCountCase{"Utf8Mark", "\xEF\xBB\xBF" "a\nb", 2},
                    TCountCase{"Utf16LeMark", "\xFF\xFE" "a\0\n\0b\0"s, 2},
                    TCountCase{"Utf16LeMarkFinalLf", "\xFF\xFE" "a\0\n\0"s, 1},
                    TCountCase{"Utf16BeMark", "\xFE\xFF\0a\0\n\0b"s, 2},
                    TCountCase{"Utf16LeGuessed", "a\0\n\0b\0\n\0"s, 2},
                    // U+0A0A: its bytes are line feeds, but no unit is a line feed.
                    TCountCase{"Utf16UnitOfLineFeedBytes", "\xFF\xFE\x0A\x0A"s, 1},
                    // The line feed unit at an odd offset is not a unit.
                    TCountCase{"Utf16OddOffsetLf", "\xFF\xFE" "a\x0A\0b"s, 1},
                    TCountCase{"Utf16MarkAlone", "\xFF\xFE", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineCounterTest, AgreesWithReaderOnLargeFiles) {
  // Sizes around the scan's read size, with and without a final line break, in
  // single-byte and two-byte files, checked against the reader's own line count.
  test::TTempDir dir;
  std::mt19937 rng(3);
  for (size_t size : {262143u, 262144u, 262145u, 524288u, 1000003u}) {
    for (bool finalBreak : {false, true}) {
      std::string text;
      while (text.size() < size) {
        size_t len = rng() % 300;
        text += std::string(len, static_cast<char>('a' + rng() % 26)) + "\n";
      }
      text.resize(size);
      if (text.back() == '\n') text.back() = 'z';
      if (finalBreak) text.back() = '\n';
      for (bool wide : {false, true}) {
        std::string bytes = wide ? "\xFF\xFE" + Utf8ToUtf16(text, false) : text;
        std::string f = dir.Write("big.txt", bytes);
        int64_t expected = std::count(text.begin(), text.end(), '\n') + (finalBreak ? 0 : 1);
        EXPECT_EQ(CountFileLines(f), expected) << size << " " << finalBreak << " " << wide;
        TBlockTextReader r;
        r.Open(f);
        int64_t n = 0;
        while (r.HasMoreLines()) r.ReadLine(), ++n;
        EXPECT_EQ(n, expected);
      }
    }
  }
}

TEST(LineCounterTest, EstimateBeforeTheEndIsProjectedAndNeverBelowWhatWasSeen) {
  test::TTempDir dir;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "row " + std::to_string(i % 10) + "\r\n";  // 7 bytes a line
  std::string f = dir.Write("e.csv", text);
  TBlockTextReaderLimits limits;
  limits.BlockSize = 700;
  TBlockTextReader r(limits);
  r.Open(f);
  EXPECT_EQ(TFileLineCountCache::CachedLineCount(f), -1);  // opening counts nothing ahead
  r.ReadLine();
  EXPECT_FALSE(r.LineCountExact());
  EXPECT_NEAR(static_cast<double>(r.LineCountEstimate()), 1000.0, 2.0);
  int64_t n = 1;
  while (r.HasMoreLines()) {
    r.ReadLine();
    ++n;
    ASSERT_GE(r.LineCountEstimate(), n);
  }
  EXPECT_TRUE(r.LineCountExact());
  EXPECT_EQ(r.LineCountEstimate(), 1000);
  EXPECT_EQ(TFileLineCountCache::CachedLineCount(f), 1000);
  // A file changed since is not taken for the one counted.
  dir.Write("e.csv", text + "one more\r\n");
  EXPECT_EQ(TFileLineCountCache::CachedLineCount(f), -1);
}

TEST(LineCounterTest, MissingFileRaises) {
  test::TTempDir dir;
  EXPECT_THROW(CountFileLines(dir.File("none.csv")), EFOpenError);
  TTxtFileLineCounter counter(dir.File("none.csv"));
  EXPECT_EQ(counter.FileName(), dir.File("none.csv"));
  EXPECT_THROW(counter.Count(), EFOpenError);
}

void SetWriteTime(const std::string& f, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
}

TEST(FileLineCountCacheTest, UnchangedFileIsNotCountedAgain) {
  test::TTempDir dir;
  std::string f = dir.Write("cached.csv", "a\nb\nc\n");
  SetWriteTime(f, 1700000000, 5);
  EXPECT_EQ(TFileLineCountCache::LineCount(f), 3);
  // Same size and write time: the remembered count answers, though the bytes differ.
  dir.Write("cached.csv", "a\n\n\n\n\n");
  SetWriteTime(f, 1700000000, 5);
  EXPECT_EQ(TFileLineCountCache::LineCount(f), 3);
  // A write time differing by one nanosecond is a change.
  SetWriteTime(f, 1700000000, 6);
  EXPECT_EQ(TFileLineCountCache::LineCount(f), 5);
  // So is a size change under the same write time.
  dir.Write("cached.csv", "a\n\n\n\n\n\n");
  SetWriteTime(f, 1700000000, 6);
  EXPECT_EQ(TFileLineCountCache::LineCount(f), 6);
}

TEST(FileLineCountCacheTest, NamesCompareCaseSensitively) {
  test::TTempDir dir;
  std::string lower = dir.Write("data.csv", "1\n");
  std::string upper = dir.Write("DATA.csv", "1\n2\n");
  SetWriteTime(lower, 1700000000, 0);
  SetWriteTime(upper, 1700000000, 0);
  EXPECT_EQ(TFileLineCountCache::LineCount(lower), 1);
  EXPECT_EQ(TFileLineCountCache::LineCount(upper), 2);
}

TEST(FileLineCountCacheTest, RemovedFileIsNotAnsweredFromMemory) {
  test::TTempDir dir;
  std::string f = dir.Write("gone.csv", "1\n2\n");
  EXPECT_EQ(TFileLineCountCache::LineCount(f), 2);
  ASSERT_TRUE(std::remove(f.c_str()) == 0);
  EXPECT_THROW(TFileLineCountCache::LineCount(f), EFOpenError);
}

}  // namespace
}  // namespace tabulon
