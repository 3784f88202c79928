// Reading ahead on a thread of its own changes nothing but the speed: the same
// rows reach the writer, the same rows go to the rejected-rows file, and the run's
// log and the global log hold the same lines in the same order, whether the loop
// reads the rows itself or takes them from the reading thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "common/MemoryTarget.h"
#include "common/TestUtil.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/GridDataConverter.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"
#include "platform/FileUtil.h"
#include "session/ConvertSession.h"

namespace tabulon {
namespace {

using test::TTempDir;
using namespace std::string_literals;

// Runs each conversion case twice, once with the static TGridDataConverter::Overlap forced Off and
// once forced On, each run in its own subfolder of one temporary folder. It then compares what the
// two runs leave: the rows in the memory table, the converted count, each source's rejected-rows
// file, and the run and global logs after masking. Run sets Overlap, writes the files and a
// session, and listens to the global log only for the length of Execute. A second test stops a
// read-ahead run from the progress event and checks that no row past the stop point was written.
struct TOutcome {
  std::vector<std::vector<std::string>> rows;
  std::string runLog, globalLog, badFiles;
  int64_t converted = 0;
};

// Time stamps and elapsed times are the only lines allowed to differ.
std::string Masked(const std::string& text, const std::string& folder) {
  // A date, a time and milliseconds joined by a colon; both patterns are static, so they are
  // compiled once and shared by every call.
  static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})");
  static const std::regex elapsed(R"(Elapsed: [0-9:.]+)");
  std::string t = std::regex_replace(std::regex_replace(text, stamp, "<time>"), elapsed, "Elapsed: <t>");
  // The two runs differ in folder ("inline" against "ahead"), so every occurrence of the folder
  // path is replaced. Otherwise the paths in the logs would make the two logs unequal.
  for (size_t p; (p = t.find(folder)) != std::string::npos;) t.replace(p, folder.size(), "<dir>");
  return t;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { factory.BuildRegistries(); }
  // Overlap is static and shared by every test in the process, so it goes back to Auto after each
  // test, including one that failed part way.
  void TearDown() override { TGridDataConverter::Overlap = TGridDataConverter::TOverlap::Auto; }

  // The same files in a folder of their own for each way of reading, so the
  // rejected-rows files of one run cannot meet the other's.
  TOutcome Run(bool ahead, const std::vector<std::pair<std::string, std::string>>& files, const std::string& keys,
               bool folder) {
    // Execute reads Overlap, so it must be set before the session runs.
    TGridDataConverter::Overlap = ahead ? TGridDataConverter::TOverlap::On : TGridDataConverter::TOverlap::Off;
    std::string sub = ahead ? "ahead" : "inline";
    ::mkdir(dir.File(sub).c_str(), 0700);
    for (const auto& [name, bytes] : files) dir.Write(sub + "/" + name, bytes);
    // A folder case builds a TxtSet session over every *.csv in the subfolder; otherwise a
    // single-file Txt session reads only files[0]. The case's keys are appended as the last lines
    // of the section.
    std::string session =
        folder ? dir.Write(sub + ".mems", "[Load]\nConvertType=TxtSetToMemTable\nSourceType=TxtSet\nDestType=MemTable\n"
                                          "DataFolder=" + dir.File(sub) + "\nFilter=*.csv\nDestTable=t\n" + keys)
               : dir.Write(sub + ".mem", "[Load]\nConvertType=TxtToMemTable\nSourceType=Txt\nDestType=MemTable\n"
                                         "DestTable=t\nSourceFile=" + dir.File(sub + "/" + files[0].first) + "\n" + keys);
    // Capacity is 1 << 24 (16,777,216), at debug level. The appender is a local, so it must be
    // removed from TLog::Global before Run returns.
    TMemoryLogAppender global(1 << 24, llDebug);
    TLog::Global().AddAppender(&global);
    auto s = factory.LoadSession(session);
    TConvertSessionExecutor executor;
    TLogConvertOutputer outputer;
    outputer.FileName = dir.File(sub + ".log");
    executor.SetOutputer(&outputer);
    executor.SetSession(s.get());
    executor.Execute();
    TLog::Global().RemoveAppender(&global);
    TOutcome o;
    // The cast holds only because both session texts set DestType=MemTable.
    o.rows = static_cast<TMemoryDestOptions&>(s->DestSetOptions().DestOptions()).writer.rows;
    o.converted = executor.TotalConverted();
    std::string folderPath = dir.File(sub);
    o.runLog = Masked(test::ReadAll(outputer.FileName), folderPath);
    o.globalLog = Masked(global.GetText(), folderPath);
    // The rejected-rows file is the source name without its extension plus "_bad.txt": "m.csv"
    // gives "m_bad.txt". Each file is prefixed by its source name, so a rejection landing in
    // another file's log still differs.
    for (const auto& [name, bytes] : files) o.badFiles += name + ":" + test::ReadAll(dir.File(sub + "/" + ChangeFileExt(name, "") + "_bad.txt")) + "\n";
    return o;
  }

  TTempDir dir;
  TEngineFactory factory;
};

struct TCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string keys;
  bool folder = false;
  // With the empty default, find returns 0, so the check below always passes for cases that name
  // no line.
  const char* logged = "";  // a line the global log must hold, so its place is compared
};

std::string Rows(int n, const std::function<std::string(int)>& row) {
  std::string text = "id,name,note\r\n";
  // Gives a header plus n rows, each ended by CR LF: Rows(3, f) is four lines.
  for (int i = 1; i <= n; ++i) text += row(i) + "\r\n";
  return text;
}

TEST_F(ReadAheadTest, SameRowsRejectedRowsAndLogsWithAndWithoutReadingAhead) {
  const TCase cases[] = {
      {"narrow", {{"n.csv", Rows(3000, [](int i) { return std::to_string(i) + ",name " + std::to_string(i) + ",x"; })}},
       "SourceHeader=-1\nSourceDelimiter=,\n", false},
      {"messy multi-line",
       {{"m.csv", Rows(1500, [](int i) {
           std::string r = std::to_string(i) + ",\"quoted, " + std::to_string(i) + "\"";
           // Multiples of 7 are tested first, so row 77 gets the quoted two-line field and not the
           // blank lines.
           if (i % 7 == 0) r += ",\"two\r\nlines \"\"q\"\"\"";
           else if (i % 11 == 0) r += "\r\n\r\n,after blank lines";  // a short row joined to the next line
           else r += ",plain";
           return r;
         }) + "9999,\"cut short"}},
       "SourceHeader=-1\nSourceDelimiter=,\nSourceQuotedBy=\"\nSourceMultiLine=-1\n", false, "DataList.Count: 2"},
      {"failing rows and an error limit",
       {{"f.csv", Rows(2600, [](int i) {
           // In 2600 rows, multiples of 400 give six BADWRITE rows and the other multiples of 650
           // give four BADSET rows (650, 1300, 1950, 2600). That is ten rows against
           // ErrorsToAllow=6.
           std::string v = i % 400 == 0 ? "BADWRITE" : i % 650 == 0 ? "BADSET" : "ok";
           return std::to_string(i) + "," + v + ",n";
         })}},
       "SourceHeader=-1\nSourceDelimiter=,\nErrorsToAllow=6\n", false, "Maxinum error count (6) exceeded."},
      {"failing rows without a limit, a short last row",
       {{"g.csv", Rows(1200, [](int i) { return std::to_string(i) + "," + (i % 97 ? "ok" : "BADSET") + ",n"; }) + "7"}},
       "SourceHeader=-1\nSourceDelimiter=,\nErrorsToAllow=0\n", false, "[error]\tcannot set"},
      {"UTF-8 with a line in the code page",
       {{"u.csv", Rows(900, [](int i) { return std::to_string(i) + (i == 700 ? ",caf\xE9" : ",caf\xC3\xA9") + ",n"; })}},
       "SourceHeader=-1\nSourceDelimiter=,\nSourceEncodingName=UTF-8\n", false, "line 701 is not valid UTF-8"},
      {"a NUL ends the source",
       {{"z.csv", Rows(800, [](int i) { return std::to_string(i) + (i == 600 ? ",x\0y"s : ",n"s) + ",n"; })}},
       "SourceHeader=-1\nSourceDelimiter=,\n", false},
      {"a folder into one table",
       {{"a.csv", Rows(700, [](int i) { return std::to_string(i) + ",a,n"; })},
        {"b.csv", Rows(5, [](int i) { return std::to_string(i) + (i == 3 ? ",BADWRITE" : ",b") + ",n"; })},
        {"c.csv", Rows(1300, [](int i) { return std::to_string(i) + ",c,n"; })}},
       "SourceHeader=-1\nSourceDelimiter=,\n", true},
  };
  // Both runs of a case reuse the folder names "inline" and "ahead", so these folders are removed
  // at the end of each case before the next one writes.
  for (const TCase& c : cases) {
    TOutcome inlineRun = Run(false, c.files, c.keys, c.folder);
    TOutcome aheadRun = Run(true, c.files, c.keys, c.folder);
    EXPECT_FALSE(inlineRun.rows.empty()) << c.name;
    EXPECT_EQ(aheadRun.rows, inlineRun.rows) << c.name;
    EXPECT_EQ(aheadRun.converted, inlineRun.converted) << c.name;
    EXPECT_EQ(aheadRun.badFiles, inlineRun.badFiles) << c.name;
    EXPECT_EQ(aheadRun.runLog, inlineRun.runLog) << c.name;
    EXPECT_EQ(aheadRun.globalLog, inlineRun.globalLog) << c.name;
    // Only the inline log is searched, because the equality above already ties the ahead log to
    // it.
    EXPECT_NE(inlineRun.globalLog.find(c.logged), std::string::npos) << c.name;
    test::RemoveTree(dir.File("inline"));
    test::RemoveTree(dir.File("ahead"));
  }
}

// Stop from the progress event, as the run page's button does: rows read ahead
// of it are never written.
TEST_F(ReadAheadTest, StopLeavesTheRowsReadAheadUnwritten) {
  TGridDataConverter::Overlap = TGridDataConverter::TOverlap::On;
  std::string data = dir.Write("d.csv", Rows(5000, [](int i) { return std::to_string(i) + ",n,n"; }));
  std::string file = dir.Write("stop.mem", "[Load]\nConvertType=TxtToMemTable\nSourceType=Txt\nDestType=MemTable\n"
                                           "SourceHeader=-1\nSourceDelimiter=,\nDestTable=t\nSourceFile=" + data + "\n");
  auto s = factory.LoadSession(file);
  TConvertSessionExecutor executor;
  struct TStopper : TLogConvertOutputer {
    TConvertSessionExecutor* executor = nullptr;
    void OnProgress() override {
      // Rows are numbered from 1, so stopping at 1234 converted rows means the last written id
      // must be "1234".
      if (Status->ConvertedRows == 1234) executor->Stop();
    }
  } stopper;
  stopper.FileName = dir.File("stop.log");
  stopper.executor = &executor;
  executor.SetOutputer(&stopper);
  executor.SetSession(s.get());
  // Execute still returns true when the run is stopped this way.
  EXPECT_TRUE(executor.Execute());
  const auto& rows = static_cast<TMemoryDestOptions&>(s->DestSetOptions().DestOptions()).writer.rows;
  ASSERT_EQ(rows.size(), 1234u);
  EXPECT_EQ(rows.back()[0], "1234");
  EXPECT_EQ(executor.TotalConverted(), 1234);
  // Matches the run log's progress line for the final count, with its exact spacing before
  // "Elapsed".
  EXPECT_NE(test::ReadAll(stopper.FileName).find("] 1234 records    Elapsed"), std::string::npos);
}

}  // namespace
}  // namespace tabulon
