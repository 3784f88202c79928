/*
 * Checks the logging layer. A TLogger prefixes each message with its level in brackets and a tab,
 * then hands it to each attached appender whose Level lets it through. TLog keeps named loggers.
 * TMemoryLogAppender stores time-stamped lines and trims itself only on every 1001st append.
 * WriteLogLine appends bracketed, time-stamped lines to a file, and TFileLogAppender goes through
 * it. TLog and TDebugHelper are reached through static calls, so their state carries across tests.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "common/TestUtil.h"
#include "log/DebugHelper.h"
#include "log/FileLogAppender.h"
#include "log/Log.h"
#include "log/LogUtil.h"
#include "log/MemoryLogAppender.h"
#include "platform/AnsiCodePage.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {
namespace {

// Collects what a logger hands over, without time stamps.
class TCollect : public TLogAppender {
 public:
  // Level is the threshold inherited from TLogAppender, and the logger checks it before calling
  // Append.
  explicit TCollect(uint8_t level) { Level = level; }
  // Receives the text with the logger's prefix already added and stores it without a stamp, so
  // tests can compare whole lines.
  void Append(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

TEST(Logger, ThresholdsAndPrefixes) {
  TLogger logger("test");
  TCollect info(llInfo), error(llError);
  logger.AddAppender(&info);
  logger.AddAppender(&error);
  logger.Debug("d");
  logger.Info("i");
  logger.Error("e");
  logger.Log(llWarn, "w");
  logger.Log(llFatal, "f");
  // Level 9 is outside the named levels: it is labelled [debug] yet reaches both appenders, the
  // error one included.
  logger.Log(9, "odd");
  EXPECT_EQ(info.lines, (std::vector<std::string>{"[info]\ti", "[error]\te", "[warn]\tw", "[fatal]\tf",
                                                  "[debug]\todd"}));
  EXPECT_EQ(error.lines, (std::vector<std::string>{"[error]\te", "[fatal]\tf", "[debug]\todd"}));
  // Debug is off because neither attached appender would take it; info is on through the info
  // appender.
  EXPECT_FALSE(logger.Enabled(llDebug));
  EXPECT_TRUE(logger.Enabled(llInfo));
  logger.RemoveAppender(&info);
  logger.Info("after");
  // Still five lines, because a removed appender gets nothing more.
  EXPECT_EQ(info.lines.size(), 5u);
}

TEST(Log, NamesCompareWithoutCase) {
  TLogger& a = TLog::GetLogger("cmdline");
  // Lookup ignores case, so both spellings return one object, and the name Global gives the same
  // logger as TLog::Global().
  EXPECT_EQ(&TLog::GetLogger("CMDLINE"), &a);
  EXPECT_EQ(&TLog::GetLogger("Global"), &TLog::Global());
  EXPECT_NE(&TLog::GetLogger("other"), &a);
}

TEST(MemoryLog, CutsToExactlyMaxLengthOnThe1001stAppend) {
  TMemoryLogAppender log(1024, llDebug);
  std::string hundred(100, 'x');
  for (int i = 0; i < 1000; ++i) log.Append(hundred);
  // A thousand lines of 100 characters plus their stamps far exceed 1024, yet nothing is cut,
  // because the size is checked only on each 1001st append.
  EXPECT_EQ(log.LineCount(), 1000u);  // no check before the 1001st append
  log.Append(hundred);
  std::string text = log.GetText();
  // The 1001st append cuts the text to exactly MaxLength characters and marks the cut with leading
  // dots.
  EXPECT_EQ(Utf8Length(text), 1024u);
  EXPECT_EQ(text.substr(0, 6), "......");
  // The newest line survives whole: 100 characters plus CRLF make the last 102 bytes.
  EXPECT_EQ(text.substr(text.size() - 102), hundred + "\r\n");
  // The next check comes 1001 appends later.
  for (int i = 0; i < 1000; ++i) log.Append("y");
  // After a cut the count starts again, so 1000 short lines let the text grow past the limit.
  EXPECT_GT(Utf8Length(log.GetText()), 1024u);
  log.Append("y");
  EXPECT_EQ(Utf8Length(log.GetText()), 1024u);
}

TEST(MemoryLog, CutCountsCharactersNotBytes) {
  TMemoryLogAppender log(100, llDebug);
  std::string umlauts;
  // Each two-byte pair is one character, so a line is 100 bytes but only 50 characters.
  for (int i = 0; i < 50; ++i) umlauts += "\xC3\xA4";
  for (int i = 0; i < 1001; ++i) log.Append(umlauts);
  std::string text = log.GetText();
  // The cut counts 100 characters, not 100 bytes, and never splits a character.
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(Utf8Length(text), 100u);
}

TEST(MemoryLog, LinesCarryTimeStampAndTab) {
  TMemoryLogAppender log;
  log.Append("[info]\thello");
  // A memory line is the time with milliseconds after a colon, then a tab, the text and CRLF.
  EXPECT_TRUE(std::regex_match(log.GetText(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t\[info\]\thello\r\n)")));
  log.Clear();
  EXPECT_EQ(log.GetText(), "");
}

TEST(WriteLogLine, CreatesAppendsAndFormats) {
  test::TTempDir dir;
  std::string file = dir.File("run.log");
  WriteLogLine(file, "[info]\tfirst");
  WriteLogLine(file, "second M\xC3\xBCller \xE4\xB8\xAD");  // also a character no ANSI page here has
  std::string text = test::ReadAll(file);
  // In the file, the stamp is in brackets followed by a space. Text goes out as the same UTF-8
  // bytes, not converted to the ANSI page.
  EXPECT_TRUE(std::regex_match(text, std::regex("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\] "
                                                "\\[info\\]\tfirst\r\n\\[[^\\]]+\\] second M\xC3\xBCller \xE4\xB8\xAD\r\n")))
      << text;  // written in UTF-8
  // An empty file name writes nothing and does not throw.
  WriteLogLine("", "discarded");
  // The missing folder is not created, so the write fails with EInOutError.
  EXPECT_THROW(WriteLogLine(dir.File("missing/folder/x.log"), "x"), EInOutError);
}

TEST(WriteLogLine, LinesFromManyThreadsNeverInterleave) {
  test::TTempDir dir;
  std::string file = dir.File("mt.log");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) WriteLogLine(file, std::string(300, static_cast<char>('a' + t)));
    });
  for (auto& th : threads) th.join();
  std::string text = test::ReadAll(file);
  size_t lines = 0, start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    std::string line = text.substr(start, end - start);
    // The 26 characters are the opening bracket, the 23-character stamp, the closing bracket and
    // the space.
    ASSERT_EQ(line.size(), 26u + 300u) << line.substr(0, 40);
    std::string body = line.substr(26);
    // A body made of one letter only shows that no other thread's bytes got inside the line.
    EXPECT_EQ(body, std::string(300, body[0]));
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, 800u);
  // All 800 lines end with CRLF, and nothing is left after the last one.
  EXPECT_EQ(start, text.size());
}

TEST(FileLogAppender, WritesThroughTheLineWriterAndEmptyNameDiscards) {
  test::TTempDir dir;
  TLogger logger("fileTest");
  TFileLogAppender appender(dir.File("cmd.log"));
  appender.Level = llInfo;
  // Made without a file name, this appender discards what it gets, and the file appender still
  // writes.
  TFileLogAppender none;
  logger.AddAppender(&appender);
  logger.AddAppender(&none);
  logger.Debug("hidden");
  logger.Info("shown");
  std::string text = test::ReadAll(dir.File("cmd.log"));
  // The text follows the closing bracket of the stamp, as WriteLogLine writes it.
  EXPECT_NE(text.find("] [info]\tshown\r\n"), std::string::npos);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST(LogUtil, AppDataFolderIsCreatedOrNamedInTheError) {
  std::string folder = AppDataFolder("Tabulon");
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_EQ(ExceptionLogFile("Tabulon"), folder + "exception.log");
  test::TTempDir dir;
  std::string blocker = dir.Write("blocker", "file, not folder");
  const char* saved = std::getenv("XDG_DATA_HOME");
  std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", blocker.c_str(), 1);
  try {
    AppDataFolder("Tabulon");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    // The message names the full folder that could not be made.
    EXPECT_EQ(std::string(e.what()), "Cannot create \"" + blocker + "/Tabulon\"");
  }
  ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

TEST(DebugHelper, DiagnosticLogFollowsGlobalAndNamesAreMarked) {
  TDebugHelper::ClearLog();
  TLog::Global().Debug("diagnostic line");
  // The diagnostic log takes debug lines from the global logger.
  EXPECT_NE(TDebugHelper::GetLog().find("[debug]\tdiagnostic line"), std::string::npos);
  EXPECT_FALSE(TDebugHelper::IsLogged("/data/a.csv"));
  TDebugHelper::MarkLogged("/data/a.csv");
  EXPECT_TRUE(TDebugHelper::IsLogged("/data/a.csv"));
  // Marked names compare exactly, so a different case counts as another name.
  EXPECT_FALSE(TDebugHelper::IsLogged("/DATA/A.CSV"));  // exact match
  TDebugHelper::ClearLog();
  // ClearLog also forgets the marked names.
  EXPECT_FALSE(TDebugHelper::IsLogged("/data/a.csv"));
  EXPECT_EQ(TDebugHelper::GetLog(), "");
  EXPECT_EQ(TDebugHelper::DiagnosticLog().MaxLength, 524288u);
}

}  // namespace
}  // namespace tabulon
