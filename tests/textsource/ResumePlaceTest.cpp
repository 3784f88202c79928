// Reading on from where an earlier reading stopped: after any line (block
// reader) or record (text reader), a reader started at the place the first one
// gave reads exactly what the first read after it, in every encoding, with every
// kind of line break, and with blocks cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"
#include "textsource/TxtReader.h"

namespace tabulon {
namespace {

using test::TTempDir;

// Builds reader limits from a block size and a memory copy limit, leaving every other limit at its
// default.
TBlockTextReaderLimits Limits(size_t block, int64_t memoryCopyLimit) {
  TBlockTextReaderLimits l;
  l.BlockSize = block;
  l.MemoryCopyLimit = memoryCopyLimit;
  return l;
}

// One line as the block reader reported it, with both end offsets, because looking ahead can move
// the end offset.
struct TLineAt {
  std::string text;
  int64_t lineNo;
  int64_t end;         // LineEndOffset just after ReadLine
  int64_t endLater;    // and once the reader has looked ahead (HasMoreLines)
};

// A start of 0 reads from the file's beginning without calling SetStartPosition. Any other start
// resumes at that byte, counting lines on from lineNo. The encoding is set after Open, and every
// case uses this same order.
std::vector<TLineAt> ReadFrom(const std::string& file, const std::string& encoding, const TBlockTextReaderLimits& limits,
                              int64_t start, int64_t lineNo) {
  TBlockTextReader r(limits);
  r.Open(file);
  r.SetEncodingName(encoding);
  if (start > 0) r.SetStartPosition(start, lineNo);
  std::vector<TLineAt> lines;
  while (r.HasMoreLines()) {
    r.ReadLine();
    TLineAt at{std::string(r.CurrentLineView()), r.LineNo(), r.LineEndOffset(), 0};
    // The look-ahead may step past the LF of a CR LF split between blocks, so the offset is read
    // again after it.
    r.HasMoreLines();
    at.endLater = r.LineEndOffset();
    lines.push_back(at);
  }
  return lines;
}

TEST(ResumePlace, BlockReaderGoesOnAfterEveryLine) {
  const std::string mixed = "ok\n\xE4\xF6 latin\r\nutf \xC3\xA4\n\nlast";
  struct TCase {
    const char* name;
    std::string bytes;
    const char* encoding;
  } cases[] = {
      {"utf8 lf", "a,b\nc,d\n\ne,f\n", "UTF-8"},
      {"utf8 crlf no end break", "id\r\n1\r\n22\r\n\r\n333", "UTF-8"},
      {"utf8 cr alone", "x\ry\r\rz\r", "UTF-8"},
      {"utf8 with mark", "\xEF\xBB\xBFh\xC3\xA4\r\n\xE2\x82\xAC 1\r\n2\r\n", "UTF-8"},
      {"utf8 lines that are not", mixed, "UTF-8"},
      {"ansi", "\xE4\xF6\r\n\xFC\x80 x\n\r\nend\r\n", "Ansi"},
      {"ansi ascii", "plain\r\ntext\n", "Ansi"},
      {"utf16 le", Utf8ToUtf16("a\xC3\xA4\r\nb\n\r\nc\xE2\x82\xAC\rd", false), "Unicode"},
      {"utf16 be", Utf8ToUtf16("a\xC3\xA4\r\nb\n\r\nc\xE2\x82\xAC\rd\r\n", true), "Unicode Big Endian"},
      {"utf16 le with mark", "\xFF\xFE" + Utf8ToUtf16("h1\r\nv1\r\nv2", false), "Unicode"},
  };
  // The layouts pair block sizes from 1 byte to 4 MiB with memory copy limits of 0 or 1 << 30.
  // Small blocks make CR LF pairs, multi-byte characters and UTF-16 units fall across block edges.
  const std::pair<const char*, TBlockTextReaderLimits> layouts[] = {
      {"whole", Limits(4194304, 1 << 30)}, {"streamed", TBlockTextReaderLimits{}}, {"stream1", Limits(1, 0)},
      {"stream2", Limits(2, 0)},           {"stream3", Limits(3, 0)},             {"memory7", Limits(7, 1 << 30)},
      {"stream7", Limits(7, 0)},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    // Every case overwrites the same file name, and the readers are reopened for each layout.
    std::string file = dir.Write("f.txt", c.bytes);
    for (const auto& [layout, limits] : layouts) {
      SCOPED_TRACE(std::string(c.name) + " / " + layout);
      std::vector<TLineAt> all = ReadFrom(file, c.encoding, limits, 0, 0);
      ASSERT_FALSE(all.empty());
      // The place after a CR LF cut between blocks may lie before its LF or after
      // it, as the blocks fell: both read on alike, which is what is checked.
      for (size_t k = 0; k < all.size(); ++k) {
        for (int64_t offset : {all[k].end, all[k].endLater}) {
          SCOPED_TRACE("after line " + std::to_string(k + 1) + " at byte " + std::to_string(offset));
          std::vector<TLineAt> rest = ReadFrom(file, c.encoding, limits, offset, all[k].lineNo);
          ASSERT_EQ(rest.size(), all.size() - k - 1);
          for (size_t i = 0; i < rest.size(); ++i) {
            EXPECT_EQ(rest[i].text, all[k + 1 + i].text);
            EXPECT_EQ(rest[i].lineNo, all[k + 1 + i].lineNo);
          }
        }
      }
    }
  }
}

// One record as read, together with the place to resume after it.
struct TRecord {
  std::vector<std::string> values;
  int64_t index;
  std::string position;
  TResumePlace place;
};

// Defaults: header and multi-line on, column count 0, UTF-8. The cases below fill these fields in
// this order.
struct TTxtOptions {
  bool header = true;
  bool multiLine = true;
  int columns = 0;
  std::string encoding = "UTF-8";
};

// Both the full run and the resumed runs use the same sequence of calls: set up, Open, then
// GotoIndex(1) and iterate. The only difference is the ResumeAt call made when a place is given,
// which is expected to succeed.
std::vector<TRecord> ReadRecords(const std::string& file, const TTxtOptions& o, const TResumePlace* from) {
  TTxtReader r;
  r.SetFileName(file);
  r.SetEncodingName(o.encoding);
  r.SetMultiLine(o.multiLine);
  r.SetHasHeader(o.header);
  r.SetColumnCount(o.columns);
  r.Open();
  if (from) {
    EXPECT_TRUE(r.ResumeAt(*from));
  }
  r.GotoIndex(1);
  std::vector<TRecord> records;
  while (r.HasNext()) {
    TRecord rec;
    for (int i = 0; i < r.ColumnCount(); ++i) rec.values.push_back(r.ColumnValue(i));
    rec.index = r.CurrentIndex();
    rec.position = r.PositionText();
    // Every record read must be able to give a resume place.
    EXPECT_TRUE(r.ResumePlace(rec.place));
    records.push_back(rec);
    r.Next();
  }
  r.Close();
  return records;
}

// The cases cover CR LF with a blank line, quoted values over several lines, and rows shorter than
// the header's three columns. They also cover a file with no header and multi-line off, and UTF-16
// LE with a byte-order mark.
TEST(ResumePlace, TextReaderGoesOnAfterEveryRecord) {
  struct TCase {
    const char* name;
    std::string text;
    TTxtOptions options;
  } cases[] = {
      {"one line each", "id,name\r\n1,a\r\n2,b\r\n\r\n3,c\r\n", {}},
      {"quoted values over lines", "id,note\n1,\"x\ny\"\n2,\"\n\nz\"\n3,w", {}},
      {"short rows joined and given back", "a,b,c\n1,2\n3\n4,5,6\n7,8\n9,10,11\n", {}},
      {"no header", "1,2\n3,4\r\n5,6", {false, false, 0, "UTF-8"}},
      {"utf16 records", "\xFF\xFE" + Utf8ToUtf16("k,v\r\n1,\"a\r\nb\"\r\n2,\xC3\xA4\r\n", false), {true, true, 0, "Unicode"}},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.Write("r.csv", c.text);
    std::vector<TRecord> all = ReadRecords(file, c.options, nullptr);
    ASSERT_GE(all.size(), 2u);
    // Resuming from each record's place must give the remaining records with the same values, the
    // same index and the same position text. Record numbering therefore carries on from the
    // earlier run rather than restarting.
    for (size_t k = 0; k < all.size(); ++k) {
      SCOPED_TRACE("after record " + std::to_string(k + 1));
      std::vector<TRecord> rest = ReadRecords(file, c.options, &all[k].place);
      ASSERT_EQ(rest.size(), all.size() - k - 1);
      for (size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(rest[i].values, all[k + 1 + i].values);
        EXPECT_EQ(rest[i].index, all[k + 1 + i].index);
        EXPECT_EQ(rest[i].position, all[k + 1 + i].position);
      }
    }
  }
}

// The file is 4 bytes long, so an offset of 99 lies past its end and -1 lies before its start.
// ResumeAt refuses both, returning false.
TEST(ResumePlace, APlaceOutsideTheFileIsRefused) {
  TTempDir dir;
  std::string file = dir.Write("s.csv", "a\n1\n");
  TTxtReader r;
  r.SetFileName(file);
  r.SetHasHeader(true);
  r.Open();
  TResumePlace place;
  place.Records = 2;
  place.Offset = 99;
  EXPECT_FALSE(r.ResumeAt(place));
  place.Offset = -1;
  EXPECT_FALSE(r.ResumeAt(place));
}

}  // namespace
}  // namespace tabulon
