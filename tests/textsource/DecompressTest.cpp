// Compressed sources and standard input: each format read as the plain text it
// holds (records, encodings, line counts), faults of the data ending the read
// after every complete line, and standard input read once, in order.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/Compressors.h"
#include "common/TestUtil.h"
#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"
#include "textsource/CharsetUtil.h"
#include "textsource/Decompress.h"
#include "textsource/FileLineCountCache.h"
#include "textsource/TxtFileLineCounter.h"
#include "textsource/TxtReader.h"

namespace tabulon {
namespace {

using std::string_literals::operator""s;
using test::TTempDir;
using TLines = std::vector<std::string>;
using TRows = std::vector<std::vector<std::string>>;

const char* const kFormats[] = {"gzip", "zstd", "xz", "bzip2"};

// Multi-line quoted values, a CR LF cut, non-ASCII text.
const std::string kCsv =
    "id,name,note\r\n"
    "1,Ann,\"two\r\nlines\"\r\n"
    "2,Bj\xC3\xB6rn,plain\r\n"
    "3,\"Cy, Jr.\",\"with \"\"quotes\"\"\"\r\n"
    "4,Dee,\"three\nshort\nlines\"\r\n";

TLines ReadLines(const std::string& file, const TBlockTextReaderLimits& limits = {}, std::string* error = nullptr) {
  TBlockTextReader r(limits);
  r.Open(file);
  r.SetEncodingName("Auto Detect");
  TLines lines;
  try {
    while (r.HasMoreLines()) {
      r.ReadLine();
      lines.push_back(r.CurrentLine());
    }
  } catch (const EError& e) {
    if (!error) throw;
    *error = e.what();
  }
  return lines;
}

TRows ReadRecords(const std::string& file, std::string* error = nullptr) {
  TTxtReader r;
  r.SetFileName(file);
  r.SetEncodingName("Auto Detect");
  r.SetMultiLine(true);
  r.SetHasHeader(true);
  TRows rows;
  try {
    r.Open();
    rows.push_back({});
    for (int i = 0; i < r.ColumnCount(); ++i) rows.back().push_back(r.ColumnName(i));
    while (r.HasNext()) {
      std::vector<std::string> row;
      for (int i = 0; i < r.ConfiguredColumnCount(); ++i) row.push_back(r.ColumnValue(i));
      rows.push_back(row);
      r.Next();
    }
  } catch (const EError& e) {
    if (!error) throw;
    *error = e.what();
  }
  return rows;
}

std::string Numbered(int lines) {
  std::string text;
  for (int64_t i = 1; i <= lines; ++i) text += std::to_string(i) + ",value " + std::to_string(i * 7919 % 1000) + "\n";
  return text;
}

TEST(Decompress, MagicBytesNameTheFormat) {
  struct Case {
    const char* name;
    std::string head;
    TCompression want;
  } cases[] = {
      {"gzip", "\x1F\x8B\x08\x00"s, TCompression::Gzip},
      {"zstd frame", "\x28\xB5\x2F\xFD\x00"s, TCompression::Zstd},
      {"zstd skippable frame", "\x5A\x2A\x4D\x18\x00"s, TCompression::Zstd},
      {"xz", "\xFD" "7zXZ\x00\x00"s, TCompression::Xz},
      {"bzip2", "BZh91AY&SY"s, TCompression::Bzip2},
      {"text that begins like bzip2", "BZh9,col\r\n"s, TCompression::None},
      {"plain csv", "a,b\n1,2\n"s, TCompression::None},
      {"utf-16 mark", "\xFF\xFE" "a\x00"s, TCompression::None},
      {"one byte of gzip", "\x1F"s, TCompression::None},
      {"empty", ""s, TCompression::None},
  };
  for (const auto& c : cases) EXPECT_EQ(CompressionOf(c.head), c.want) << c.name;
  for (const char* f : kFormats) EXPECT_EQ(CompressionName(CompressionOf(test::Compress(f, "x\n"))), std::string(f));
}

TEST(Decompress, EveryFormatReadsAsThePlainText) {
  TTempDir dir;
  const std::string plain = dir.Write("plain.csv", kCsv);
  const std::string wide = dir.Write("wide.csv", "\xFF\xFE"s + Utf8ToUtf16(kCsv, false));
  const TRows want = ReadRecords(plain);
  ASSERT_EQ(want.size(), 5u);
  EXPECT_EQ(want[1][2], "two\r\nlines");
  for (const char* f : kFormats) {
    const std::string gz = dir.Write(std::string("a.csv.") + f, test::Compress(f, kCsv));
    EXPECT_EQ(ReadRecords(gz), want) << f;
    EXPECT_EQ(ReadLines(gz), ReadLines(plain)) << f;
    const std::string utf16 = dir.Write(std::string("w.csv.") + f, test::Compress(f, test::ReadAll(wide)));
    EXPECT_EQ(ReadRecords(utf16), want) << f << " UTF-16";
    EXPECT_EQ(DetectFileEncoding(utf16), "Unicode") << f;
    EXPECT_EQ(ReadFileBom(utf16), "\xFF\xFE") << f;
    EXPECT_EQ(CountFileLines(utf16), CountFileLines(wide)) << f;
    EXPECT_EQ(CountFileLines(gz), CountFileLines(plain)) << f;
  }
}

// Tiny blocks put every cut inside CR LF pairs and characters; the first block
// of a stream is taken whole, so the text is longer than it.
TEST(Decompress, TinyBlocksAndRewindGiveTheSameLines) {
  TTempDir dir;
  std::string text = kCsv;
  while (text.size() < (1u << 20) + 50000) text += "5,\"Ev\xC3\xA9\",\"line\r\nbreak\"\r\n";
  const std::string plain = dir.Write("p.csv", text);
  const TLines want = ReadLines(plain);
  for (const char* f : {"gzip", "zstd"}) {
    const std::string file = dir.Write(std::string("p.csv.") + f, test::Compress(f, text));
    for (size_t block : {7u, 4096u}) {
      TBlockTextReaderLimits limits;
      limits.BlockSize = block;
      EXPECT_EQ(ReadLines(file, limits), want) << f << " block " << block;
    }
    // Reset after the window has moved on: the file is decoded again from its start.
    TBlockTextReader r;
    r.Open(file);
    r.SetEncodingName("UTF-8");
    TLines first, second;
    while (r.HasMoreLines()) {
      r.ReadLine();
      first.push_back(r.CurrentLine());
    }
    EXPECT_TRUE(r.LineCountExact());
    EXPECT_EQ(r.LineCountEstimate(), static_cast<int64_t>(want.size()));
    r.Reset();
    while (r.HasMoreLines()) {
      r.ReadLine();
      second.push_back(r.CurrentLine());
    }
    EXPECT_EQ(first, want) << f;
    EXPECT_EQ(second, want) << f;
  }
}

TEST(Decompress, ConcatenatedMembersAndFramesAreOneText) {
  TTempDir dir;
  const std::string text = Numbered(3000);
  const TLines want = ReadLines(dir.Write("n.csv", text));
  for (const char* f : kFormats) {
    const std::string file = dir.Write(std::string("n.csv.") + f, test::CompressInPieces(f, text, 5));
    EXPECT_EQ(ReadLines(file), want) << f;
  }
  // A member boundary inside a line joins the line across it.
  const std::string split = dir.Write("split.gz", test::Gzip("1,ab") + test::Gzip("cd\n2,ef\n"));
  EXPECT_EQ(ReadLines(split), (TLines{"1,abcd", "2,ef"}));
}

// The rows before the fault are read; the fault names the line of the text it
// cut and what was wrong, and every read after it fails the same way.
TEST(Decompress, CorruptOrCutDataFailsAfterEveryCompleteLine) {
  TTempDir dir;
  // Longer than a few blocks of each format, so that its middle is past the first.
  const std::string text = Numbered(60000);
  const TLines all = ReadLines(dir.Write("n.csv", text));
  struct Case {
    std::string name;
    std::string bytes;
    std::string says;
    bool allLines;  // the fault is past the last line
  };
  std::vector<Case> cases;
  std::map<std::string, std::string> packed;
  for (const char* f : kFormats) packed[f] = test::Compress(f, text);
  for (const char* f : kFormats) {
    const std::string& whole = packed[f];
    cases.push_back({std::string(f) + " cut in the middle", whole.substr(0, whole.size() / 2), "", false});
    // gzip's last bytes are its trailer, after all of the data.
    cases.push_back({std::string(f) + " cut before its end", whole.substr(0, whole.size() - 3), "",
                     std::string(f) == "gzip"});
  }
  std::string badCrc = packed["gzip"];
  badCrc[badCrc.size() - 6] ^= 0x55;  // in the CRC of the trailer
  cases.push_back({"gzip bad check sum", badCrc, "incorrect data check", true});
  std::string badZstd = packed["zstd"];
  badZstd[badZstd.size() - 2] ^= 0x55;  // in the content check sum at the frame's end
  // libzstd checks the sum before it hands over the frame's last block.
  cases.push_back({"zstd bad check sum", badZstd, "zstd data is corrupt", false});
  cases.push_back({"gzip then garbage", packed["gzip"] + "not gzip at all\n", "wrong magic bytes", true});
  cases.push_back({"bzip2 then garbage", packed["bzip2"] + "garbage", "wrong magic bytes", true});
  cases.push_back({"xz then garbage", packed["xz"] + "garbage after the stream\n", "xz data is corrupt", true});
  for (const auto& c : cases) {
    const std::string file = dir.Write("bad.csv", c.bytes);
    std::string error;
    TLines lines = ReadLines(file, {}, &error);
    ASSERT_FALSE(error.empty()) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("Line " + std::to_string(lines.size() + 1) + " of file"), std::string::npos)
        << c.name << ": " << error;
    ASSERT_LE(lines.size(), all.size()) << c.name;
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), all.begin())) << c.name;
    EXPECT_GT(lines.size(), 0u) << c.name;
    if (c.allLines) {
      EXPECT_EQ(lines.size(), all.size()) << c.name;
    }
    // Through the record reader: the same rows, then the same fault.
    std::string recordError;
    TRows rows = ReadRecords(file, &recordError);
    EXPECT_NE(recordError.find(c.says), std::string::npos) << c.name << ": " << recordError;
    // Header and data rows: one a line (the fixture has no multi-line values).
    EXPECT_EQ(rows.size(), lines.size()) << c.name;
  }
}

TEST(Decompress, TheExtensionDecidesNothing) {
  TTempDir dir;
  const std::string plainAsGz = dir.Write("looks.csv.gz", kCsv);
  const std::string gzAsCsv = dir.Write("looks.csv", test::Gzip(kCsv));
  const TRows want = ReadRecords(dir.Write("p.csv", kCsv));
  EXPECT_EQ(ReadRecords(plainAsGz), want);
  EXPECT_EQ(ReadRecords(gzAsCsv), want);
}

TEST(Decompress, RejectedRowsFileIsNamedWithoutTheCompressionSuffix) {
  struct Case {
    const char* source;
    const char* bad;
  } cases[] = {
      {"/d/orders.csv.gz", "/d/orders_bad.txt"},   {"/d/orders.txt.zst", "/d/orders_bad.csv"},
      {"/d/orders.tsv.XZ", "/d/orders_bad.txt"},   {"/d/orders.csv.bz2", "/d/orders_bad.txt"},
      {"/d/orders.csv", "/d/orders_bad.txt"},      {"/d.gz/orders", "/d.gz/orders_bad.txt"},
      {"-", "stdin_bad.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(BadFileNameOf(c.source), c.bad) << c.source;
}

// Progress of a compressed file goes by the compressed bytes taken: the estimate
// is there from the first block, and exact at the end.
TEST(Decompress, LineEstimateFollowsTheCompressedBytes) {
  TTempDir dir;
  const std::string text = Numbered(400000);
  const std::string file = dir.Write("big.csv.gz", test::Gzip(text));
  TBlockTextReader r;
  r.Open(file);
  r.SetEncodingName("UTF-8");
  r.ReadLine();
  const int64_t early = r.LineCountEstimate();
  EXPECT_GT(early, 1);
  EXPECT_FALSE(r.LineCountExact());
  int64_t n = 1;
  while (r.HasMoreLines()) {
    r.ReadLine();
    ++n;
  }
  EXPECT_EQ(n, 400000);
  EXPECT_TRUE(r.LineCountExact());
  EXPECT_EQ(r.LineCountEstimate(), 400000);
  // Remembered under the file's stamp, so a second open need not count.
  EXPECT_EQ(TFileLineCountCache::CachedLineCount(file), 400000);
}

// ---- standard input ----------------------------------------------------------------

// Feeds bytes into a pipe that stands in for standard input; `pause` between
// pieces makes a slow writer.
class TPipeInput {
 public:
  TPipeInput(std::string bytes, size_t piece = 0, int pauseMs = 0) {
    ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early ends the writer with EPIPE
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    readFd_ = fds[0];
    SetStandardInputForTest(readFd_);
    writer_ = std::thread([bytes = std::move(bytes), w = fds[1], piece, pauseMs] {
      size_t step = piece ? piece : bytes.size();
      for (size_t at = 0; at < bytes.size(); at += step) {
        size_t n = std::min(step, bytes.size() - at);
        for (size_t done = 0; done < n;) {
          ssize_t k = ::write(w, bytes.data() + at + done, n - done);
          if (k <= 0) break;
          done += static_cast<size_t>(k);
        }
        if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      }
      ::close(w);
    });
  }
  ~TPipeInput() {
    SetStandardInputForTest(-1);
    ::close(readFd_);
    writer_.join();
  }

 private:
  int readFd_ = -1;
  std::thread writer_;
};

TEST(StandardInput, PlainAndCompressedPipesReadAsTheirText) {
  TTempDir dir;
  // More than the first block, so the count is not known when it is read.
  const std::string text = Numbered(80000);
  const TLines want = ReadLines(dir.Write("n.csv", text));
  struct Case {
    const char* name;
    std::string bytes;
    size_t piece;
    int pauseMs;
  } cases[] = {
      {"plain", text, 0, 0},
      {"plain, slowly", text, 65536, 5},
      {"gzip", test::Gzip(text), 0, 0},
      {"zstd in frames, slowly", test::CompressInPieces("zstd", text, 4), 4096, 1},
      {"xz", test::Xz(text), 0, 0},
  };
  for (const auto& c : cases) {
    TPipeInput input(c.bytes, c.piece, c.pauseMs);
    TBlockTextReader r;
    r.Open("-");
    r.SetEncodingName("UTF-8");
    EXPECT_TRUE(r.IsStream());
    EXPECT_EQ(r.LineCountEstimate(), -1) << c.name;  // no size to project to
    TLines lines;
    while (r.HasMoreLines()) {
      r.ReadLine();
      lines.push_back(r.CurrentLine());
    }
    EXPECT_EQ(lines, want) << c.name;
    EXPECT_EQ(r.LineCountEstimate(), 80000) << c.name;
  }
}

// The sample is read first, then the run opens the source again: both see the
// text from its start, from the part kept in memory.
TEST(StandardInput, OpenedAgainForTheRunAfterASample) {
  // More than the part of standard input that is kept.
  const int count = 700000;
  const std::string text = Numbered(count);
  ASSERT_GT(text.size(), kStandardInputKept);
  TPipeInput input(test::Gzip(text));
  TTxtReader sample;
  sample.SetFileName("-");
  sample.SetEncodingName("Auto Detect");
  sample.SetHasHeader(false);
  sample.Open();
  EXPECT_EQ(sample.ColumnValue(0), "1");
  EXPECT_EQ(sample.RecordCount(), -1);  // not known before the end
  sample.Close();
  TTxtReader run;
  run.SetFileName("-");
  run.SetEncodingName("Auto Detect");
  run.Open();
  int64_t rows = 0;
  std::string last;
  while (run.HasNext()) {
    ++rows;
    last = run.ColumnValue(0);
    run.Next();
  }
  EXPECT_EQ(rows, count);
  EXPECT_EQ(last, std::to_string(count));
  // A third reader would need bytes the stream has passed and not kept.
  TBlockTextReader again;
  again.Open("-");
  again.SetEncodingName("UTF-8");
  EXPECT_THROW(
      {
        while (again.HasMoreLines()) again.ReadLine();
      },
      EInOutError);
}

// A writer that stops inside a line (killed midway): the lines before it are
// read, the cut line is not, and the read fails saying so.
TEST(StandardInput, EndInsideALineFailsAfterTheCompleteLines) {
  TPipeInput input("a,1\nb,2\nc,");
  std::string error;
  TBlockTextReader r;
  r.Open("-");
  r.SetEncodingName("UTF-8");
  TLines lines;
  try {
    while (r.HasMoreLines()) {
      r.ReadLine();
      lines.push_back(r.CurrentLine());
    }
  } catch (const EInOutError& e) {
    error = e.what();
  }
  EXPECT_EQ(lines, (TLines{"a,1", "b,2"}));
  EXPECT_NE(error.find("Standard input ended inside line 3"), std::string::npos) << error;
}

}  // namespace
}  // namespace tabulon
