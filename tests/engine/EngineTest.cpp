// The engine end to end over text files, with a target that keeps rows in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/GranarySessionObjectFactory.h"
#include "common/TestUtil.h"
#include "engine/ConvertSessionExecutor.h"
#include "log/DebugHelper.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "session/ConvertSession.h"
#include "values/TableStruct.h"
#include "common/MemoryTarget.h"

namespace tabulon {

namespace {

using test::TTempDir;
using namespace std::string_literals;

// TRun gathers what one run needs: the session it owns, the executor and the outputer. The
// executor keeps the addresses of the outputer and the session, so a TRun is created with
// make_unique and never moved. Members are destroyed in reverse order, so the executor goes before
// the session it points to.
struct TRun {
  std::unique_ptr<TConvertSession> session;
  TConvertSessionExecutor executor;
  TLogConvertOutputer outputer;
  // ok holds what Execute returned: a run that is refused returns false, while a run whose item
  // fails can still return true.
  bool ok = false;
  // log is the outputer's file, read back once Execute returns.
  std::string log;
  // The static_cast relies on DestType=MemTable, which every session file written in these tests
  // sets. The writer records the rows it accepted and how often BeforeWork and AfterWork were
  // called.
  TMemoryWriter& Writer() { return static_cast<TMemoryDestOptions&>(session->DestSetOptions().DestOptions()).writer; }
};

// Each test gets a new temporary folder and a new factory, so files and registries are not shared
// between tests.
class EngineTest : public ::testing::Test {
 protected:
  // Registries are built before any test loads a session through the factory.
  void SetUp() override { factory.BuildRegistries(); }

  // Writes a header line and rows numbered from 1, all ending in CRLF. The callback picks the name
  // column from the row number. For example, Csv("d.csv", 2) writes "id,name\r\n1,n1\r\n2,n2\r\n"
  // and returns the path.
  std::string Csv(const std::string& name, int rows, std::function<std::string(int)> value = nullptr) {
    std::string text = "id,name\r\n";
    for (int i = 1; i <= rows; ++i) text += std::to_string(i) + "," + (value ? value(i) : "n" + std::to_string(i)) + "\r\n";
    return dir.Write(name, text);
  }

  // A session importing every CSV of the folder "in" into one in-memory table.
  std::string FolderSession() {
    // The header and delimiter keys are the same as in Run. Only the folder, the filter and the
    // TxtSet source type differ.
    return dir.Write("s.mems", "[Load]\nConvertType=TxtSetToMemTable\nSourceType=TxtSet\nDestType=MemTable\n"
                               "DataFolder=" + dir.File("in") + "\nFilter=*.csv\nSourceHeader=-1\nSourceDelimiter=,\nDestTable=t\n");
  }

  // Each call rewrites s.mem and appends the caller's keys after the fixed ones. The session is
  // therefore loaded from exactly the keys that this run asked for.
  std::unique_ptr<TRun> Run(const std::string& keys, std::function<void(TRun&)> before = nullptr) {
    auto run = std::make_unique<TRun>();
    std::string file = dir.Write("s.mem", "[Load]\nConvertType=TxtToMemTable\nSourceType=Txt\nDestType=MemTable\n"
                                          "SourceHeader=-1\nSourceDelimiter=,\nDestTable=t\n" + keys);
    run->session = factory.LoadSession(file);
    run->outputer.FileName = dir.File("run.log");
    // Several runs in one test share run.log. Deleting it first means the log read at the end
    // holds only this run's lines.
    DeleteFileAt(run->outputer.FileName);
    run->executor.SetOutputer(&run->outputer);
    run->executor.SetSession(run->session.get());
    // The hook runs after the executor is wired up and before Execute. Tests use it to set the
    // writer's commit and failure options, or to change outputer.FileName; the executor holds the
    // outputer's address, so it sees that change.
    if (before) before(*run);
    run->ok = run->executor.Execute();
    // The log is read from outputer.FileName as it stands after the hook. When a test points the
    // outputer at the source, this reads the source back.
    run->log = test::ReadAll(run->outputer.FileName);
    return run;
  }

  // Holds the folder that every test file and session file in the fixture is written to.
  TTempDir dir;
  TEngineFactory factory;
};

// Log lines are matched from their closing bracket on, so whatever comes before "] " on each line
// does not affect the checks.
TEST_F(EngineTest, AllRowsReachTheWriterAndTheLogSaysSo) {
  std::string data = Csv("people.csv", 3);
  auto r = Run("SourceFile=" + data + "\n");
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(r->Writer().rows, (std::vector<std::vector<std::string>>{{"1", "n1"}, {"2", "n2"}, {"3", "n3"}}));
  // BeforeWork and AfterWork are each called once for a single item.
  EXPECT_EQ(r->Writer().beforeWork, 1);
  EXPECT_EQ(r->Writer().afterWork, 1);
  EXPECT_EQ(r->executor.TotalConverted(), 3);
  EXPECT_NE(r->log.find("] Start Convert\r\n"), std::string::npos);
  EXPECT_NE(r->log.find("] From File: " + data + "\r\n"), std::string::npos);
  EXPECT_NE(r->log.find("] To Table: [mem]\r\n"), std::string::npos);
  EXPECT_NE(r->log.find("] 3 records    Elapsed: 00:00:00\r\n"), std::string::npos);
  EXPECT_NE(r->log.find("] Total Convert Records: 3\r\n"), std::string::npos);
  EXPECT_NE(r->log.find("] End Convert\r\n"), std::string::npos);
  EXPECT_EQ(r->executor.SucceededItems(), std::vector<std::string>{data});
  // With no rejected rows, no rejected-rows file named after the source ("people" plus "_bad.txt")
  // is created.
  EXPECT_FALSE(FileExists(dir.File("people_bad.txt")));
}

TEST_F(EngineTest, ErrorLimitStopsTheItem) {
  // Rows with ids 3, 5 and 7 carry the value the memory writer rejects. With a limit of 2, the
  // third error at id 7 ends the item.
  std::string data = Csv("d.csv", 10, [](int i) { return (i == 3 || i == 5 || i == 7) ? "BADWRITE" : "ok"; });
  auto r = Run("SourceFile=" + data + "\nErrorsToAllow=2\n");
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(r->Writer().rows.size(), 4u);  // rows 1, 2, 4 and 6; nothing after the third error
  EXPECT_EQ(r->executor.Converter().Status().Message, "Maxinum error count (2) exceeded. ");
  EXPECT_NE(r->log.find("] Maxinum error count (2) exceeded. \r\n"), std::string::npos);
  EXPECT_EQ(r->executor.FailedItems(), std::vector<std::string>{data});  // "Partly"
  EXPECT_NE(r->log.find("Write Data Error, at:  Line 4\r\nCol: 0  Value: 3  Length: 1\r\n"), std::string::npos);
}

TEST_F(EngineTest, NoLimitTriesEveryRowAndRejectedRowsGoToTheBadFile) {
  // Odd ids are rejected. With ErrorsToAllow=0 all ten rows are tried: five are written and five
  // are counted as errors.
  std::string data = Csv("d.csv", 10, [](int i) { return i % 2 ? "BADWRITE" : "ok"; });
  auto r = Run("SourceFile=" + data + "\nErrorsToAllow=0\n");
  EXPECT_EQ(r->Writer().rows.size(), 5u);
  EXPECT_EQ(r->executor.Converter().Status().ErrorRows, 5);
  std::string bad = dir.File("d_bad.txt");
  // The rejected-rows file starts with three marker bytes, which come before the quoted header.
  EXPECT_EQ(test::ReadAll(bad).substr(0, 3), "\xEF\xBB\xBF");
  // Rejected rows are written with every field quoted, after a header that is quoted the same way.
  EXPECT_NE(test::ReadAll(bad).find("\"id\",\"name\"\r\n\"1\",\"BADWRITE\"\r\n\"3\",\"BADWRITE\"\r\n"), std::string::npos);
  EXPECT_NE(r->log.find("On record index 11, Please see the Bad File: " + bad + "."), std::string::npos) << r->log;
  EXPECT_NE(r->log.find("5 rows can not convert."), std::string::npos);
}

TEST_F(EngineTest, SetValueFailuresAreRowErrorsToo) {
  std::string data = Csv("d.csv", 3, [](int i) { return i == 2 ? "BADSET" : "ok"; });
  auto r = Run("SourceFile=" + data + "\n");
  EXPECT_EQ(r->Writer().rows.size(), 2u);
  EXPECT_NE(r->log.find("Set Value Error, at  Line 3, Col: 1 [name], Value: BADSET\r\ncannot set"), std::string::npos);
}

TEST_F(EngineTest, RowWindows) {
  std::string data = Csv("d.csv", 100);
  // Skipping 10 rows and loading 5 gives ids 11 to 15. TotalRows then reports the 5 rows of the
  // window, not the 100 in the file.
  auto part = Run("SourceFile=" + data + "\nLoadRowsType=Part\nSkipRows=10\nLoadRows=5\n");
  ASSERT_EQ(part->Writer().rows.size(), 5u);
  EXPECT_EQ(part->Writer().rows.front()[0], "11");
  EXPECT_EQ(part->Writer().rows.back()[0], "15");
  EXPECT_EQ(part->executor.Converter().Status().TotalRows, 5);

  // Lowercase "part" is still taken as a window: otherwise all 100 rows would arrive instead of
  // none.
  auto none = Run("SourceFile=" + data + "\nLoadRowsType=part\nLoadRows=0\n");
  EXPECT_TRUE(none->Writer().rows.empty());

  auto all = Run("SourceFile=" + data + "\nLoadRowsType=All\nSkipRows=50\nLoadRows=1\n");
  EXPECT_EQ(all->Writer().rows.size(), 100u);  // "All" ignores the window

  // Skipping as many rows as the file holds fails the item, but Execute still returns true.
  auto tooMany = Run("SourceFile=" + data + "\nLoadRowsType=Part\nSkipRows=100\nLoadRows=5\n");
  EXPECT_TRUE(tooMany->ok);  // the run was carried out; the item failed
  EXPECT_NE(tooMany->log.find("] Error: Skip rows (100) >= Total rows (100)\r\n"), std::string::npos);
  EXPECT_NE(tooMany->log.find("] Convert Failed\r\n"), std::string::npos);
}

TEST_F(EngineTest, EstimatedCountIsFixedAtTheEnd) {
  // Ten data rows, with three blank lines among them. The blank lines make no rows, and TotalRows
  // ends up at 10.
  std::string data = dir.Write("d.csv", "id\r\n1\r\n\r\n2\r\n3\r\n\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n\r\n");
  auto r = Run("SourceFile=" + data + "\n");
  EXPECT_EQ(r->Writer().rows.size(), 10u);
  EXPECT_EQ(r->executor.Converter().Status().TotalRows, 10);
}

TEST_F(EngineTest, TheEstimateNeverEndsTheLoop) {
  // Line ends of CR alone are not counted by the estimate; rows and windows still hold.
  struct {
    const char* name;
    std::string text;
    std::string keys;
    std::vector<std::string> ids;
  } cases[] = {
      {"CR only", "id\r1\r2\r3\r", "", {"1", "2", "3"}},
      {"CR only, no last break", "id\r1\r2\r3", "", {"1", "2", "3"}},
      {"CR only, window", "id\r1\r2\r3\r4\r", "LoadRowsType=Part\nSkipRows=1\nLoadRows=2\n", {"2", "3"}},
      {"CR only, window past the end", "id\r1\r2\r", "LoadRowsType=Part\nSkipRows=1\nLoadRows=5\n", {"2"}},
      {"mixed", "id\r\n1\r2\n3\r\n", "", {"1", "2", "3"}},
  };
  // Every case reuses cr.csv, and Run rewrites the session file each time, so no state carries
  // over between cases.
  for (const auto& c : cases) {
    std::string data = dir.Write("cr.csv", c.text);
    auto r = Run("SourceFile=" + data + "\n" + c.keys);
    std::vector<std::string> ids;
    for (const auto& row : r->Writer().rows) ids.push_back(row.at(0));
    EXPECT_EQ(ids, c.ids) << c.name;
    // The executor's total must match the ids that arrived, including the windowed cases.
    EXPECT_EQ(r->executor.TotalConverted(), static_cast<int64_t>(c.ids.size())) << c.name;
  }
}

TEST_F(EngineTest, LogCountsEqualTheRowsWritten) {
  // Malformed quoting changes how lines make records; whatever the reader makes of
  // them, the log counts exactly the rows written and rejected.
  struct {
    const char* name;
    std::string text;
    bool multiLine;
    size_t rows;
  } cases[] = {
      {"unterminated quote at the end", "id,name\r\n1,a\r\n\"2,b\r\n", false, 2},
      {"unterminated quote at the end, multi-line", "id,name\r\n1,a\r\n\"2,b\r\n", true, 2},
      {"stray quotes", "id,name\r\n1,\"x\"junk\r\n2,p\"q\r\n", false, 2},
      {"stray quotes, multi-line", "id,name\r\n1,\"x\"junk\r\n2,p\"q\r\n", true, 2},
      {"quote opens the last row, multi-line", "id,name\r\n1,a\r\n2,\"b\r\n3,c\r\n", true, 2},
      {"short last row, multi-line", "id,name\r\n1,a\r\n2\r\n", true, 2},
      {"blank lines and no last break", "id,name\r\n\r\n1,a\r\n\r\n2,b", false, 2},
  };
  for (const auto& c : cases) {
    std::string data = dir.Write("m.csv", c.text);
    // SourceMultiLine is -1 for the multi-line cases and 0 otherwise. Quoting by double quote is
    // on in every case.
    auto r = Run("SourceFile=" + data + "\nSourceQuotedBy=\"\nSourceMultiLine=" + (c.multiLine ? "-1" : "0") + "\n");
    EXPECT_EQ(r->Writer().rows.size(), c.rows) << c.name;
    const TConvertStatus& status = r->executor.Converter().Status();
    // Converted plus rejected rows must equal what the writer holds, and the log's progress line
    // must quote the same number.
    EXPECT_EQ(status.ConvertedRows + status.ErrorRows, static_cast<int64_t>(r->Writer().rows.size())) << c.name;
    EXPECT_NE(r->log.find("] " + std::to_string(r->Writer().rows.size()) + " records    Elapsed"), std::string::npos)
        << c.name << "\n" << r->log;
  }
}

TEST_F(EngineTest, ColumnPositionsAloneSelectColumns) {
  struct {
    const char* text;
    const char* keys;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"a,b,c\r\n1,2,3\r\n4,5,6\r\n", "Columns=3|1\n", {{"3", "1"}, {"6", "4"}}},
      {"x,x,y\r\n1,2,3\r\n", "Columns=2\n", {{"2"}}},  // a repeated name: the position decides
      {"a,b,c\r\n1,2,3\r\n", "Columns=3|1\nSelectedColumnNames=c|a\n", {{"3", "1"}}},
      {"a,b,c\r\n1,2,3\r\n", "", {{"1", "2", "3"}}},
  };
  for (const auto& c : cases) {
    std::string data = dir.Write("cols.csv", c.text);
    auto r = Run("SourceFile=" + data + "\n" + c.keys);
    EXPECT_EQ(r->Writer().rows, c.rows) << c.keys;
  }
}

TEST_F(EngineTest, ReadErrorKeepsTheRowsBeforeItAndStopsTheItem) {
  // A NUL in the text: no record is written twice, the run ends, whatever the limit.
  std::string text = "id,name\r\n";
  for (int i = 1; i <= 500; ++i) text += std::to_string(i) + ",n\r\n";
  // The s suffix makes a std::string that keeps the embedded NUL; a plain char literal would stop
  // at it.
  text += "501,x\0y\r\n"s;
  for (int i = 502; i <= 600; ++i) text += std::to_string(i) + ",n\r\n";
  std::string data = dir.Write("nul.csv", text);
  // Both an unlimited error count and a limit of 3 must stop at the NUL, so the NUL is not handled
  // as an ordinary row error.
  for (const char* limit : {"0", "3"}) {
    auto r = Run("SourceFile=" + data + "\nErrorsToAllow=" + limit + "\n");
    ASSERT_TRUE(r->ok);
    ASSERT_EQ(r->Writer().rows.size(), 500u) << limit;
    EXPECT_EQ(r->Writer().rows.back()[0], "500");
    // The converter reports a fault. The 500 rows before the NUL stay written and the item is
    // listed as failed.
    EXPECT_TRUE(r->executor.Converter().Faulted());
    EXPECT_EQ(r->executor.FailedItems(), std::vector<std::string>{data});  // "Partly"
    EXPECT_NE(r->log.find("Line 502 of file \"" + data + "\" holds a NUL character at byte "), std::string::npos)
        << r->log;
    EXPECT_NE(r->log.find("] 500 records    Elapsed"), std::string::npos) << r->log;
    EXPECT_EQ(r->executor.TotalConverted(), 500);
  }
}

TEST_F(EngineTest, TargetFaultStopsTheItemAndCountsWhatIsLost) {
  struct {
    const char* name;
    std::function<std::string(int)> value;
    bool failFinish;
    size_t stored;
    int64_t notSaved;
    const char* message;
  } cases[] = {
      // Rows 1-4 committed; 5 and 6 lost with their transaction; 7 refused.
      {"disk full on row 7", [](int i) { return i == 7 ? "DISKFULL" : "n"; }, false, 4, 3,
       "2 rows written from Line 6 up to Line 8 are not saved"},
      // Rows 1-8 committed; 9 and 10 lost when the last commit fails.
      {"last commit fails", [](int) { return "n"; }, true, 8, 2, "2 rows written from Line 10 on are not saved"},
      // A rejected row and a commit that loses the rows after it.
      {"rejected row, then a failed commit", [](int i) { return i == 9 ? "BADWRITE" : "n"; }, true, 8, 1,
       "1 rows written from Line 11 on are not saved"},
  };
  for (const auto& c : cases) {
    std::string data = Csv("d.csv", 10, c.value);
    // The options are set through the hook, so they are in place on the writer before Execute
    // starts.
    auto r = Run("SourceFile=" + data + "\n", [&](TRun& run) {
      run.Writer().commitEvery = 4;
      run.Writer().failFinish = c.failFinish;
    });
    ASSERT_TRUE(r->ok) << c.name;
    const TConvertStatus& status = r->executor.Converter().Status();
    EXPECT_EQ(r->Writer().rows.size(), c.stored) << c.name;
    EXPECT_EQ(status.ConvertedRows, static_cast<int64_t>(c.stored)) << c.name;
    EXPECT_EQ(status.NotSavedRows, c.notSaved) << c.name;
    // The run's total counts only the committed rows, not the rows lost with their transaction.
    EXPECT_EQ(r->executor.TotalConverted(), static_cast<int64_t>(c.stored)) << c.name;
    EXPECT_EQ(r->executor.FailedItems(), std::vector<std::string>{data}) << c.name;
    EXPECT_NE(r->log.find(c.message), std::string::npos) << c.name << "\n" << r->log;
    EXPECT_NE(r->log.find("] " + std::to_string(c.stored) + " records    Elapsed"), std::string::npos) << r->log;
    EXPECT_NE(r->log.find(std::to_string(c.notSaved) + " rows not saved."), std::string::npos) << r->log;
    // The log must not contain the text "convert..".
    EXPECT_EQ(r->log.find("convert.."), std::string::npos) << r->log;
  }
  // Nothing after the fault is read.
  std::string data = Csv("d.csv", 10, [](int i) { return i == 2 ? "DISKFULL" : "n"; });
  auto r = Run("SourceFile=" + data + "\n", [](TRun& run) { run.Writer().commitEvery = 4; });
  EXPECT_TRUE(r->Writer().rows.empty());
  EXPECT_NE(r->log.find("The import stopped at Line 3: the rest of the source is not read."), std::string::npos)
      << r->log;
}

TEST_F(EngineTest, StopAfterFiftyRows) {
  std::string data = Csv("d.csv", 200);
  // The first run clears OnConfigItem's work and the outputer's Status before Execute. It must
  // still deliver all 200 rows, as checked at the end.
  auto r = Run("SourceFile=" + data + "\n", [](TRun& run) {
    run.session->OnConfigItem = [&run](TConvertSession&) {};
    run.outputer.Status = nullptr;
  });
  // Stop from the progress event, as the run page's button does between records.
  auto s = std::make_unique<TRun>();
  // The session is built by hand instead of through Run, because Run calls Execute before a custom
  // outputer could be installed.
  std::string file = dir.Write("stop.mem", "[Load]\nConvertType=TxtToMemTable\nSourceType=Txt\nDestType=MemTable\n"
                                           "SourceHeader=-1\nSourceDelimiter=,\nDestTable=t\nSourceFile=" + data + "\n");
  s->session = factory.LoadSession(file);
  s->outputer.FileName = dir.File("stop.log");
  s->executor.SetOutputer(&s->outputer);
  s->executor.SetSession(s->session.get());
  TRun* raw = s.get();
  // OnProgress reads Status, which this test never assigns to the stopper. Status must therefore
  // be supplied by the executor it is attached to.
  struct TStopper : TLogConvertOutputer {
    TConvertSessionExecutor* executor = nullptr;
    void OnProgress() override {
      // The stop request is made once 50 rows are converted. The checks below expect exactly 50
      // rows, so no further row is written after it.
      if (Status->ConvertedRows == 50) executor->Stop();
    }
  } stopper;
  stopper.FileName = s->outputer.FileName;
  stopper.executor = &s->executor;
  // This replaces the earlier SetOutputer call, so only the stopper receives events and writes
  // stop.log.
  s->executor.SetOutputer(&stopper);
  EXPECT_TRUE(raw->executor.Execute());
  EXPECT_EQ(raw->Writer().rows.size(), 50u);
  EXPECT_EQ(raw->executor.TotalConverted(), 50);
  // A stopped item counts as failed.
  EXPECT_EQ(raw->executor.FailedItems().size(), 1u);  // "Partly"
  EXPECT_NE(test::ReadAll(stopper.FileName).find("] Stopped\r\n"), std::string::npos);
  EXPECT_EQ(r->Writer().rows.size(), 200u);
}

TEST_F(EngineTest, LogFileMustNotBeTheSource) {
  std::string data = Csv("d.csv", 2);
  // The session's own LogFile key names the source. The item writes no rows and logs why.
  auto r = Run("SourceFile=" + data + "\nLogFile=" + data + "\n");
  EXPECT_TRUE(r->Writer().rows.empty());
  EXPECT_NE(r->log.find("] Log File can not set to Source Data File.\r\n"), std::string::npos);
}

// The run page's log (the outputer's file) is checked too, before any line is written.
TEST_F(EngineTest, OutputerLogThatIsTheSourceRefusesTheRun) {
  std::string data = Csv("d.csv", 2);
  std::string before = test::ReadAll(data);
  // The outputer's file is set to the source inside the hook, after Run has deleted run.log. The
  // refusal check must therefore happen inside Execute.
  auto r = Run("SourceFile=" + data + "\n", [&](TRun& run) { run.outputer.FileName = data; });
  EXPECT_FALSE(r->ok);
  EXPECT_TRUE(r->executor.Refused());
  EXPECT_TRUE(r->Writer().rows.empty());
  // BeforeWork is never reached, and the source's bytes are unchanged.
  EXPECT_EQ(r->Writer().beforeWork, 0);
  EXPECT_EQ(test::ReadAll(data), before);
}

TEST_F(EngineTest, FolderOfFilesIntoOneTarget) {
  ::mkdir(dir.File("in").c_str(), 0700);
  dir.Write("in/a.csv", "id\n1\n2\n");
  dir.Write("in/b.csv", "id\n3\n");
  dir.Write("in/c.csv", "id\n4\n5\n");
  std::string file = FolderSession();
  auto session = factory.LoadSession(file);
  // The file list is taken when the session is loaded, so b.csv is still on it and fails when its
  // turn comes.
  std::remove(dir.File("in/b.csv").c_str());  // vanishes after the scan
  TConvertSessionExecutor executor;
  TLogConvertOutputer outputer;
  outputer.FileName = dir.File("folder.log");
  executor.SetOutputer(&outputer);
  executor.SetSession(session.get());
  EXPECT_TRUE(executor.Execute());
  auto& writer = static_cast<TMemoryDestOptions&>(session->DestSetOptions().DestOptions()).writer;
  // a.csv gives 2 rows and c.csv gives 2 rows; b.csv gives none.
  EXPECT_EQ(writer.rows.size(), 4u);
  EXPECT_EQ(writer.beforeWork, 1);  // the table is prepared once, with the first item
  EXPECT_EQ(writer.afterWork, 1);   // and finished with the last
  std::string log = test::ReadAll(outputer.FileName);
  EXPECT_NE(log.find("] Total 3 files\r\n"), std::string::npos);
  EXPECT_NE(log.find("] Failed (partly) 1 files\r\n"), std::string::npos);
  EXPECT_NE(log.find("] Failed (partly) files:\r\n"), std::string::npos);
  EXPECT_NE(log.find("] " + dir.File("in/b.csv") + "\r\n"), std::string::npos);
  EXPECT_NE(log.find("] Total Convert Records: 4\r\n"), std::string::npos);
}

TEST_F(EngineTest, FolderIntoOneTableWhoseLastCommitFails) {
  // The one transaction spans the files: its loss takes rows of earlier files too.
  ::mkdir(dir.File("in").c_str(), 0700);
  dir.Write("in/a.csv", "id\n1\n2\n");
  dir.Write("in/b.csv", "id\n3\n");
  std::string file = FolderSession();
  auto session = factory.LoadSession(file);
  auto& writer = static_cast<TMemoryDestOptions&>(session->DestSetOptions().DestOptions()).writer;
  // No commit happens before the final one, because the two files hold only 3 rows.
  writer.commitEvery = 100;
  writer.failFinish = true;
  TConvertSessionExecutor executor;
  TLogConvertOutputer outputer;
  outputer.FileName = dir.File("folder.log");
  executor.SetOutputer(&outputer);
  executor.SetSession(session.get());
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(writer.rows.empty());
  // The final commit fails, so all 3 rows are lost and none count as converted.
  EXPECT_EQ(executor.TotalConverted(), 0);
  std::string log = test::ReadAll(outputer.FileName);
  EXPECT_NE(log.find("3 rows written since the last commit are not saved"), std::string::npos) << log;
  EXPECT_NE(log.find("] Total Convert Records: 0\r\n"), std::string::npos) << log;
  // Both files are "Failed (partly)": the first one's rows went with the transaction.
  EXPECT_EQ(executor.FailedItems().size(), 2u);
  EXPECT_TRUE(executor.SucceededItems().empty());
}

// The last item commits a table the items share; when the run ends otherwise —
// stopped between items, or its last item failing before its end — the rows of
// the earlier items must still be committed, or counted as lost when they fail.
TEST_F(EngineTest, FolderIntoOneTableEndedWithoutItsLastItemCommits) {
  ::mkdir(dir.File("in").c_str(), 0700);
  dir.Write("in/a.csv", "id\n1\n2\n");
  dir.Write("in/b.csv", "id\n3\n");
  dir.Write("in/c.csv", "id\n4\n5\n");
  std::string file = FolderSession();
  // Each case sets up how the run ends, then lists the rows, total and failed items expected.
  struct Case {
    const char* name;
    bool stopAfterFirst;   // stopped as the first item ends
    bool lastVanishes;     // the last file is gone when its turn comes
    bool failFinish;       // the final commit fails
    size_t rowsKept;
    int64_t total;
    size_t failedItems;
  } cases[] = {
      {"stopped between items", true, false, false, 2, 2, 0},
      {"last file gone", false, true, false, 3, 3, 1},
      {"last file gone, final commit fails", false, true, true, 0, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten for each case, because the previous case may have deleted it.
    dir.Write("in/c.csv", "id\n4\n5\n");
    auto session = factory.LoadSession(file);
    auto& writer = static_cast<TMemoryDestOptions&>(session->DestSetOptions().DestOptions()).writer;
    writer.commitEvery = 100;
    writer.failFinish = c.failFinish;
    if (c.lastVanishes) std::remove(dir.File("in/c.csv").c_str());
    TConvertSessionExecutor executor;
    TLogConvertOutputer outputer;
    outputer.FileName = dir.File("end.log");
    // Each case reads only its own log, because the log file is deleted first.
    std::remove(outputer.FileName.c_str());
    executor.SetOutputer(&outputer);
    executor.SetSession(session.get());
    if (c.stopAfterFirst) executor.OnItemDone = [&](const TItemResult&) { executor.Stop(); };
    executor.Execute();
    // In every case the shared table is finished exactly once, even though its last item did not
    // reach its end.
    EXPECT_EQ(writer.afterWork, 1);
    EXPECT_EQ(writer.rows.size(), c.rowsKept);
    EXPECT_EQ(executor.TotalConverted(), c.total);
    EXPECT_EQ(executor.FailedItems().size(), c.failedItems);
    std::string log = test::ReadAll(outputer.FileName);
    EXPECT_NE(log.find("] Total Convert Records: " + std::to_string(c.total) + "\r\n"), std::string::npos) << log;
    if (c.failFinish) {
      EXPECT_NE(log.find("3 rows written since the last commit are not saved"), std::string::npos) << log;
      EXPECT_NE(executor.RunError().find("disk I/O error"), std::string::npos);
    }
  }
}

TEST(EngineTexts, ElapsedAndProgressSteps) {
  // ElapsedText takes milliseconds: 3725000 ms is 3725 s, which is 1 h 2 min 5 s.
  EXPECT_EQ(ElapsedText(3725000), "01:02:05");
  EXPECT_EQ(ElapsedText(0), "00:00:00");
  EXPECT_EQ(ElapsedText(2500), "00:00:02");   // half to even
  EXPECT_EQ(ElapsedText(3500), "00:00:04");
  // 59.5 s rounds to 60 s, and the 60 carries into the minutes.
  EXPECT_EQ(ElapsedText(59500), "00:01:00");  // never "00:00:60"
  // 360000000 ms is 100 h. Hours are not limited to two digits.
  EXPECT_EQ(ElapsedText(360000000), "100:00:00");
  // The cases keep the step between 1 and 100: 250 gives 3, 50 gives 1, 10000 or more gives 100,
  // and an unknown total of -1 gives 1.
  EXPECT_EQ(TProgressConvertOutputer::StepFor(250), 3);
  EXPECT_EQ(TProgressConvertOutputer::StepFor(50), 1);
  EXPECT_EQ(TProgressConvertOutputer::StepFor(1000000), 100);
  EXPECT_EQ(TProgressConvertOutputer::StepFor(10000), 100);
  EXPECT_EQ(TProgressConvertOutputer::StepFor(-1), 1);
}

TEST(EngineTexts, ProgressOutputerFinishAndNotice) {
  TConvertStatus status;
  TProgressConvertOutputer out;
  struct TRecorder : TMockProgressMonitor {
    std::string notice, message;
    void SetNotice(const std::string& t) override { notice = t; }
    void SetMessage(const std::string& t) override { message = t; }
  };
  auto monitor = std::make_unique<TRecorder>();
  // A raw pointer is kept before ownership of the monitor moves into Bind, so the test can read
  // back what was recorded.
  TRecorder* rec = monitor.get();
  std::vector<std::string> box;
  // Bind takes the monitor and two callbacks. The first appends a line to the box and the second
  // clears it.
  out.Bind(std::move(monitor), [&](const std::string& l) { box.push_back(l); }, [&] { box.clear(); });
  out.Status = &status;
  out.Attach();
  status.TotalRows = 10;
  status.Start();
  status.ConvertedRows = 8;
  status.ErrorRows = 2;
  status.ErrorMessage = "x";
  status.Message = "Maxinum error count (1) exceeded. ";
  // When Finish runs with error rows and a message, the notice holds the message. The status text
  // holds the counts, and the same text is the last line in the box.
  status.Finish();
  EXPECT_EQ(rec->notice, "Error, please see log.    Maxinum error count (1) exceeded. ");
  EXPECT_EQ(rec->message.rfind("8 records,    Elapsed: 00:00:00.    ", 0), 0u);
  EXPECT_NE(rec->message.find("2 rows can not convert."), std::string::npos);
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box.back(), rec->message);
}

TEST_F(EngineTest, RejectedRowsFileHeaderAndItsBackup) {
  // A column name with a quote is quoted as the values are; no ".bak" appears
  // unless an earlier rejected-rows file is moved aside.
  std::string data = dir.Write("h.csv", "id,na\"me\r\n1,BADWRITE\r\n2,ok\r\n");
  std::string bad = dir.File("h_bad.txt");
  auto first = Run("SourceFile=" + data + "\nSourceQuotedBy=\"\n");
  ASSERT_EQ(first->Writer().rows.size(), 1u);
  // The quote inside the column name is doubled, just as it would be in a value.
  EXPECT_EQ(test::ReadAll(bad), "\xEF\xBB\xBF\"id\",\"na\"\"me\"\r\n\"1\",\"BADWRITE\"\r\n");
  EXPECT_FALSE(FileExists(bad + ".bak"));
  // The next run's rejected rows replace the file; the earlier one is kept aside.
  dir.Write("h.csv", "id,na\"me\r\n3,BADWRITE\r\n");
  auto second = Run("SourceFile=" + data + "\nSourceQuotedBy=\"\n");
  EXPECT_EQ(test::ReadAll(bad), "\xEF\xBB\xBF\"id\",\"na\"\"me\"\r\n\"3\",\"BADWRITE\"\r\n");
  EXPECT_EQ(test::ReadAll(bad + ".bak"), "\xEF\xBB\xBF\"id\",\"na\"\"me\"\r\n\"1\",\"BADWRITE\"\r\n");
}

TEST(TxtWriter, BadFileFormatAndPlaceholders) {
  TTempDir dir;
  TTxtWriter w;
  // The encoding name asks for the marker bytes seen at the start of the expected output.
  w.EncodingName = "UTF-8 + BOM";
  w.WriteHeader = true;
  w.SetFieldNames({"a", "b"});
  w.SetFileName(dir.File("out_#YYYY#.csv"));
  // The #YYYY# placeholder is replaced when the name is resolved, so no '#' remains.
  EXPECT_EQ(w.ResolvedFileName().find('#'), std::string::npos);
  w.BeforeWork();
  w.BeginRecord();
  // The quote is doubled, and the CR LF pair becomes a single space, as the expected output shows.
  w.SetValue(0, "a\"b\r\n");
  w.SetValue(1, "x");
  w.Write();
  w.AfterWork();
  EXPECT_EQ(test::ReadAll(w.ResolvedFileName()), "\xEF\xBB\xBF\"a\",\"b\"\r\n\"a\"\"b \",\"x\"\r\n");
  // Preparing again with the file already there moves it aside to ".bak".
  w.BeforeWork();  // an existing file is moved aside
  w.AfterWork();
  EXPECT_TRUE(FileExists(w.ResolvedFileName() + ".bak"));
}

}  // namespace
}  // namespace tabulon

#include "engine/MessagePump.h"

namespace tabulon {
namespace {

TEST(MessagePump, RunsRarelyNotPerRecord) {
  int pumped = 0;
  // The lambda counts each time the pump actually runs.
  SetMessagePump([&] { ++pumped; });
  for (int i = 0; i < 64; ++i) PumpMessages();
  EXPECT_EQ(pumped, 1);  // the first check finds the pump overdue
  for (int i = 0; i < 6400; ++i) PumpMessages();
  EXPECT_EQ(pumped, 1);  // a burst of records within 50 ms pumps no more
  // The lambda refers to a local counter, so it is removed before the test ends. Calls made with
  // no pump installed leave the count unchanged.
  SetMessagePump(nullptr);
  for (int i = 0; i < 640; ++i) PumpMessages();
  EXPECT_EQ(pumped, 1);
}

}  // namespace
}  // namespace tabulon
