// Records from delimited text: headers, multi-line records, padding, blank
// lines, start rows, the file-name column, the web-server log rule.
#include "textsource/TxtReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TestUtil.h"
#include "log/DebugHelper.h"
#include "platform/Errors.h"

namespace tabulon {
namespace {

using test::TTempDir;

struct TReadResult {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::vector<int64_t> indexes;
};

struct TOptions {
  bool header = false;
  bool multiLine = false;
  int64_t startRow = 1;
  char32_t delimiter = ',';
  char32_t quote = '"';
  int columnCount = 0;
  std::string encoding = "UTF-8";
};

void Configure(TTxtReader& r, const std::string& file, const TOptions& o) {
  r.SetFileName(file);
  r.SetEncodingName(o.encoding);
  r.SetStartRow(o.startRow);
  r.SetMultiLine(o.multiLine);
  r.SetDelimiter(o.delimiter);
  r.SetQuotedBy(o.quote);
  r.SetHasHeader(o.header);
  r.SetColumnCount(o.columnCount);
}

// Reads every record the way the engine does: while HasNext, take the values, Next.
TReadResult ReadAll(const std::string& file, const TOptions& o) {
  TTxtReader r;
  Configure(r, file, o);
  r.Open();
  TReadResult res;
  for (int i = 0; i < r.ColumnCount(); ++i) res.names.push_back(r.ColumnName(i));
  int guard = 0;
  while (r.HasNext() && ++guard < 1000) {
    std::vector<std::string> row;
    for (int i = 0; i < r.ConfiguredColumnCount(); ++i) row.push_back(r.ColumnValue(i));
    res.rows.push_back(row);
    res.indexes.push_back(r.CurrentIndex());
    r.Next();
  }
  r.Close();
  return res;
}

using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

TEST(TxtReader, RecordShapes) {
  struct Case {
    const char* name;
    std::string text;
    TOptions options;
    Names names;
    Rows rows;
  } cases[] = {
      {"header", "a,b,c\r\n1,2,3\r\n4,5,6\r\n", {.header = true}, {"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}}},
      {"no header: first row is names and data", "1,2\n3,4\n", {}, {"1", "2"}, {{"1", "2"}, {"3", "4"}}},
      {"trailing empty header name dropped, rows padded to three", "a,b,\n1\n2,3,4\n", {.header = true},
       {"a", "b"}, {{"1", "", ""}, {"2", "3", "4"}}},
      {"short row padded", "a,b,c\n1,2\n", {.header = true}, {"a", "b", "c"}, {{"1", "2", ""}}},
      {"quoted value across two lines", "a,b\n\"x\ny\",2\n3,4\n", {.header = true, .multiLine = true}, {"a", "b"},
       {{"x\ny", "2"}, {"3", "4"}}},
      {"short row joined with the next line", "a,b,c\n1,2\n3,4\n5,6,7\n", {.header = true, .multiLine = true},
       {"a", "b", "c"}, {{"1", "2\n3", "4"}, {"5", "6", "7"}}},
      // Quotes counted past the first eight bytes, doubled ones among them, and a
      // quote character inside non-ASCII text.
      {"long quoted values across lines", "a,b\n\"Chlo\xc3\xa9 said \"\"oui\"\",\nthen left\",\"K\xc3\xb6ln \"\"9\"\"\"\n7,\"8\"\n",
       {.header = true, .multiLine = true}, {"a", "b"},
       {{"Chlo\xc3\xa9 said \"oui\",\nthen left", "K\xc3\xb6ln \"9\""}, {"7", "8"}}},
      {"blank line inside a quoted value is kept", "a,b\n\"x\n\ny\",2\n", {.header = true, .multiLine = true},
       {"a", "b"}, {{"x\n\ny", "2"}}},
      {"line breaks kept as the file has them", "a,b\r\n\"x\r\ny\nz\",2\r\n", {.header = true, .multiLine = true},
       {"a", "b"}, {{"x\r\ny\nz", "2"}}},
      {"blank lines between records and at the end", "a\n\n1\n\n\n2\n\n\n", {.header = true}, {"a"}, {{"1"}, {"2"}}},
      {"start row 3 with header", "junk\nmore junk\nx;y\n1;2\n", {.header = true, .startRow = 3, .delimiter = ';'},
       {"x", "y"}, {{"1", "2"}}},
      {"column count 1 acts as 0", "a,b\n1,2\n", {.header = true, .columnCount = 1}, {"a", "b"}, {{"1", "2"}}},
      {"configured column count pads", "a,b\n1,2\n", {.header = true, .columnCount = 4}, {"a", "b"},
       {{"1", "2", "", ""}}},
      {"header only", "a,b\n", {.header = true}, {"a", "b"}, {}},
      {"no line end at the end", "a,b\n1,2", {.header = true}, {"a", "b"}, {{"1", "2"}}},
      {"unterminated quote at the end of the file", "a,b\n1,\"open\n", {.header = true, .multiLine = true},
       {"a", "b"}, {{"1", "open"}}},
      {"unterminated quote, then blank lines to the end", "a,b\n1,\"open\nmore\n\n\n",
       {.header = true, .multiLine = true}, {"a", "b"}, {{"1", "open\nmore\n\n"}}},
      {"short last row, then a blank line", "a,b,c\n1,2\n\n", {.header = true, .multiLine = true},
       {"a", "b", "c"}, {{"1", "2", ""}}},
      {"a value of many lines, quotes closed and opened on one line", "a,b\n\"l1\nl2\",\"p\nq\nr\"\n3,4\n",
       {.header = true, .multiLine = true}, {"a", "b"}, {{"l1\nl2", "p\nq\nr"}, {"3", "4"}}},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TReadResult r = ReadAll(dir.Write("data.csv", c.text), c.options);
    EXPECT_EQ(r.names, c.names) << c.name;
    // Compare only the values asked for: longer rows keep their surplus values.
    Rows got;
    for (auto row : r.rows) {
      row.resize(std::max(row.size(), c.rows.empty() ? 0 : c.rows[0].size()));
      got.push_back(row);
    }
    EXPECT_EQ(r.rows.size(), c.rows.size()) << c.name;
    for (size_t i = 0; i < std::min(r.rows.size(), c.rows.size()); ++i)
      for (size_t j = 0; j < c.rows[i].size(); ++j)
        EXPECT_EQ(r.rows[i].size() > j ? r.rows[i][j] : "<none>", c.rows[i][j]) << c.name << " row " << i;
  }
}

TEST(TxtReader, ARecordCutShortByTheEndIsCounted) {
  // Its index and position name it, as for any other record.
  TTempDir dir;
  for (const char* text : {"a,b\n1,2\n3,\"open\n", "a,b\n1,2\n3,\"open\nmore\n"}) {
    TTxtReader r;
    Configure(r, dir.Write("d.csv", text), {.header = true, .multiLine = true});
    r.Open();
    r.Next();
    ASSERT_TRUE(r.HasNext());
    EXPECT_EQ(r.ColumnValue(0), "3");
    EXPECT_EQ(r.CurrentIndex(), 2);
    EXPECT_EQ(r.PositionText(), " Line 3");
    r.Next();
    EXPECT_FALSE(r.HasNext());
  }
}

TEST(TxtReader, IndexesCountsAndRewind) {
  TTempDir dir;
  std::string file = dir.Write("d.csv", "a,b\n1,2\n3,4\n\n5,6\n");
  TTxtReader r;
  Configure(r, file, {.header = true});
  EXPECT_EQ(r.RecordCount(), 4);  // five lines, less the header: an upper estimate (one is blank)
  r.Open();
  EXPECT_EQ(r.CurrentIndex(), 1);
  EXPECT_EQ(r.PositionText(), " Line 2");
  r.Next();
  r.Next();
  EXPECT_EQ(r.ColumnValue(0), "5");
  EXPECT_EQ(r.CurrentIndex(), 3);
  EXPECT_EQ(r.GotoIndex(1), 1);
  EXPECT_EQ(r.ColumnValue(0), "1");
  EXPECT_EQ(r.ColumnName(1), "b");
  EXPECT_EQ(r.GotoIndex(2), 2);
  EXPECT_EQ(r.ColumnValue(1), "4");
  EXPECT_LE(r.GotoIndex(1000000), 5);  // past the end stops at the end
  EXPECT_FALSE(r.HasNext());
  r.Close();
  EXPECT_EQ(r.ConfiguredColumnCount(), 0);
}

TEST(TxtReader, ColumnBeyondTheRecordWidthIsAnError) {
  TTempDir dir;
  TTxtReader r;
  Configure(r, dir.Write("d.csv", "a,b\n1,2\n"), {.header = true});
  r.Open();
  try {
    r.ColumnValue(5);
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Read Data, Out of index: 5");
  }
}

TEST(TxtReader, ShortMultiLineRecordAtTheEndAnswersEmpty) {
  TTempDir dir;
  TTxtReader r;
  Configure(r, dir.Write("d.csv", "a,b,c\n1,2,3\n4\n"), {.header = true, .multiLine = true});
  r.Open();
  r.Next();
  EXPECT_EQ(r.ColumnValue(0), "4");
  EXPECT_EQ(r.ColumnValue(2), "");
}

TEST(TxtReader, FileNameColumn) {
  TTempDir dir;
  TTxtReader r;
  Configure(r, dir.Write("sales.2024.csv", "a\n1\n"), {.header = true});
  r.AddFileNameColumn = true;
  r.Open();
  EXPECT_EQ(r.ColumnCount(), 2);
  EXPECT_EQ(r.ColumnName(1), "FileName");
  EXPECT_EQ(r.ColumnValue(1), "sales.2024.csv");
  r.FileNameWithoutExt = true;
  EXPECT_EQ(r.ColumnValue(1), "sales.2024");
  EXPECT_EQ(r.ColumnValue(0), "1");
}

TEST(TxtReader, WebServerLogTimeStampIsOneValue) {
  TTempDir dir;
  std::string line =
      "127.0.0.1 - - [10/Oct/2000:13:55:36 -0700] \"GET /apache_pb.gif HTTP/1.0\" 200 2326\n";
  TReadResult r = ReadAll(dir.Write("access.log", line + line), {.delimiter = ' ', .quote = '"'});
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1], (std::vector<std::string>{"127.0.0.1", "-", "-", "10/Oct/2000:13:55:36 -0700",
                                                 "GET /apache_pb.gif HTTP/1.0", "200", "2326"}));
}

TEST(TxtReader, MissingEmptyAndVanishedFiles) {
  TTempDir dir;
  TTxtReader r;
  try {
    r.SetFileName(dir.File("none.csv"));
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not find file: " + dir.File("none.csv"));
  }
  try {
    r.SetFileName(dir.Write("empty.csv", ""));
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_EQ(std::string(e.what()), "The file is empty: " + dir.File("empty.csv"));
  }
  std::string file = dir.Write("gone.csv", "a\n1\n");
  r.SetFileName(file);
  std::remove(file.c_str());
  EXPECT_THROW(r.Open(), std::exception);  // the open reports the vanished file
}

// A path that exists but is no regular file (it could not be counted, rewound or
// read to an end) is refused with what it is; a missing name says so.
TEST(TxtReader, PathsThatAreNoRegularFileSayWhatTheyAre) {
  TTempDir dir;
  ::mkdir(dir.File("folder").c_str(), 0700);
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.File("folder"), "Can not read file: " + dir.File("folder") + " is a folder, not a regular file"},
      {dir.File("pipe"), "Can not read file: " + dir.File("pipe") + " is a named pipe (FIFO), not a regular file"},
      {"/dev/zero", "Can not read file: /dev/zero is a device, not a regular file"},
      {"", "Can not find file: no file name is given"},
      {"  ", "Can not find file: no file name is given"},
  };
  for (const auto& c : cases) {
    TTxtReader r;
    try {
      r.SetFileName(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(TxtReader, BadFileNameAndSizeText) {
  struct Case {
    const char* source;
    const char* bad;
  } cases[] = {{"/in/data.csv", "/in/data_bad.txt"},
               {"/in/data.txt", "/in/data_bad.csv"},
               {"/in/data.TXT", "/in/data_bad.txt"},  // the extension test is exact
               {"/in/data.xlsx", "/in/data_bad.csv"},
               {"/in/data", "/in/data_bad.txt"}};
  for (const auto& c : cases) {
    struct TProbe : TTxtReader {
      void Set(const std::string& n) { fileName_ = n; }
    } probe;
    probe.Set(c.source);
    EXPECT_EQ(probe.BadFileName(), c.bad) << c.source;
  }
  EXPECT_EQ(TFileReader::SizeText(1023), "1023 Bytes");
  EXPECT_EQ(TFileReader::SizeText(1536), "1.500 KB");
  EXPECT_EQ(TFileReader::SizeText(3 * 1048576 + 524288), "   3.500 MB");
}

TEST(TxtReader, OpeningLogOncePerFile) {
  TTempDir dir;
  std::string file = dir.Write("log.csv", "a\n1\n2\n");
  TDebugHelper::ClearLog();
  for (int i = 0; i < 2; ++i) {
    TTxtReader r;
    Configure(r, file, {.header = true});
    r.Open();
    r.Close();
  }
  std::string log = TDebugHelper::GetLog();
  EXPECT_NE(log.find("[debug]\t" + file + "\r\n"), std::string::npos);
  EXPECT_NE(log.find("[debug]\t6 Bytes"), std::string::npos);
  EXPECT_NE(log.find("[debug]\t3 lines"), std::string::npos);
  EXPECT_EQ(log.find(file), log.rfind(file));  // once
}

}  // namespace
}  // namespace tabulon
