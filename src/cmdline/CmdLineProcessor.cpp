#include "cmdline/CmdLineProcessor.h"

#include <unistd.h>

#include <cstdio>

#include "core/AppGlobals.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/UniSqlExecutor.h"
#include "engine/ConvertSessionExecutor.h"
#include "log/FileLogAppender.h"
#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/MyIniFile.h"
#include "platform/Tick.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"

namespace tabulon {

// ---- TCmdLineProcessor ------------------------------------------------------

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> args) : args_(std::move(args)) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  if (logger_ && appender_) logger_->RemoveAppender(appender_.get());
}

std::string TCmdLineProcessor::Param(const std::string& name) const { return Trim(params_.Value(name)); }

bool TCmdLineProcessor::Init() {
  if (args_.empty()) return false;
  for (const auto& a : args_) params_.AddLine(a);
  logFile_ = Param("logfile");
  appender_ = std::make_unique<TFileLogAppender>(logFile_);
  appender_->Level = llInfo;
  logger_ = &TLog::GetLogger("cmdline");
  logger_->AddAppender(appender_.get());
  HoldLog();
  return true;
}

void TCmdLineProcessor::HoldLog() {
  if (!logRefused_ && !logFile_.empty()) appender_->Hold();
}

bool TCmdLineProcessor::SettleLog(const std::string& conflict) {
  if (logRefused_) return false;
  std::string reason = conflict.empty() ? LogFileConflict() : conflict;
  if (reason.empty()) {
    appender_->Release();
    return true;
  }
  logRefused_ = true;
  appender_->Drop();
  std::fprintf(stderr, "tabulon: %s\n", reason.c_str());
  TLog::Global().Error(reason);
  return false;
}

bool TCmdLineProcessor::Execute() {
  if (!Init()) return false;
  bool result = false;
  try {
    result = Process();
  } catch (const std::exception& e) {
    try {
      logger_->Error(e.what());
    } catch (const std::exception&) {
      std::fprintf(stderr, "tabulon: %s\n", e.what());
    }
    Outcome(anythingRan_ ? ceFailed : ceNothingRan);
  }
  if (appender_->IsHeld()) {
    try {
      SettleLog();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tabulon: %s\n", e.what());
    }
  }
  return result;
}

void TCmdLineProcessor::Outcome(TCmdExit outcome) {
  if (outcome != ceNothingRan) anythingRan_ = true;
  if (outcome != ceSuccess) anythingFailed_ = true;
  exitCode_ = !anythingRan_ ? ceNothingRan : anythingFailed_ ? ceFailed : ceSuccess;
}

// ---- TDBConvertCmdLineProcessor ----------------------------------------------

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
  if (SessionFile.empty() || !FileExists(SessionFile)) return false;
  try {
    return LoadIniFile(SessionFile).SectionExists(section);
  } catch (const std::exception&) {
    return false;
  }
}

std::string TDBConvertCmdLineProcessor::DatabaseFile() const {
  for (TDBObjectFactory* f : {destDB_, sourceDB_})
    if (f && !f->Connection().Database.empty()) return f->Connection().Database;
  std::string named = Param("sqlite_database");
  if (named.empty()) named = Param("database");
  if (named.empty() && SessionHasSection("TargetDB")) {
    try {
      named = TMyIniFile(SessionFile).ReadString("TargetDB", "Database", "");
    } catch (const std::exception&) {
    }
  }
  return named;
}

std::string TDBConvertCmdLineProcessor::LogFileConflict() const {
  const std::string& log = LogFile();
  if (log.empty()) return std::string();
  struct Named {
    std::string path;
    const char* role;
  } files[] = {
      {SessionFile, "the session file"},
      {Param("workspace"), "the workspace file"},
      {Param("sql"), "the SQL script"},
      {Param("source_sql"), "the SQL script"},
      {Param("dest_sql"), "the SQL script"},
  };
  for (const auto& f : files)
    if (SameFile(log, f.path)) return "The log file \"" + log + "\" is " + f.role + "; choose another log file.";
  std::string database = DatabaseFile();
  if (!database.empty() && database != ":memory:") {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      if (SameFile(log, database + suffix))
        return "The log file \"" + log + "\" is the database \"" + database + suffix + "\"; choose another log file.";
  }
  return std::string();
}

bool TDBConvertCmdLineProcessor::Logon() {
  if (!sourceDB_ && !destDB_) return true;
  try {
    bool hasDBParams = false;
    for (size_t i = 0; i < Params().Count(); ++i) {
      std::string name = AsciiLower(Params().Name(i));
      if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) hasDBParams = true;
    }
    bool sourceResult = true;
    if (sourceDB_) {
      if (hasDBParams)
        sourceResult = sourceDB_->Logon().LogonByParams(Params());
      else if (SessionHasSection("SourceDB"))
        sourceResult = sourceDB_->Logon().LogonByIni(SessionFile, "SourceDB");
      else if (destDB_ == sourceDB_ && SessionHasSection("TargetDB"))
        sourceResult = sourceDB_->Logon().LogonByIni(SessionFile, "TargetDB");
      else {
        Logger().Error("Can not logon Source DB, no cmd params, no ini values.");
        return false;
      }
      if (!sourceResult) return false;
    }
    if (destDB_ && destDB_ != sourceDB_) {
      if (hasDBParams) return destDB_->Logon().LogonByParams(Params());
      if (SessionHasSection("TargetDB")) return destDB_->Logon().LogonByIni(SessionFile, "TargetDB");
      Logger().Error("Can not logon Target DB, no cmd params, no ini values.");
      return false;
    }
    return sourceResult;
  } catch (const std::exception& e) {
    Logger().Error(e.what());
    return false;
  }
}

bool TDBConvertCmdLineProcessor::Process() {
  SessionFile = Param("session");
  // "commit_count=N": rows per commit of this run (0: one transaction).
  if (std::string cc = Param("commit_count"); !cc.empty()) {
    int64_t n = 0;
    if (TryParseIniInteger(cc, n) && n >= 0 && n <= INT32_MAX) {
      SetRunCommitCount(static_cast<int>(n));
    } else {
      Logger().Error("invalid commit_count: " + cc);
      Outcome(ceNothingRan);
      return false;
    }
  }
  bool logon = Logon();
  if (!SettleLog() || !logon) {
    Outcome(ceNothingRan);
    return false;
  }
  WorkspaceFile = Param("workspace");
  if (!WorkspaceFile.empty()) {
    RunWorkspace();
  } else if (!SessionFile.empty()) {
    RunSession();
  } else if (!(SqlFile = Param("source_sql")).empty()) {
    SqlTarget = "source";
    ExecuteSqlFile();
  } else if (!(SqlFile = Param("dest_sql")).empty()) {
    SqlTarget = "dest";
    ExecuteSqlFile();
  } else if (!(SqlFile = Param("sql")).empty()) {
    SqlTarget = "check";
    ExecuteSqlFile();
  }
  return logon;
}

void TDBConvertCmdLineProcessor::RunSession() {
  if (LogRefused()) return;
  HoldLog();
  RunSessionHeld();
  SettleLog();
}

void TDBConvertCmdLineProcessor::RunSessionHeld() {
  if (!FileExists(SessionFile)) {
    Logger().Error("session file: " + SessionFile + " not exists.");
    Outcome(ceNothingRan);
    return;
  }
  Logger().Info(SessionFile);
  if (sessionFactory_ && sessionFactory_->IsSessionFile(SessionFile)) {
    // A session that cannot be loaded fails alone: the next session of a workspace still runs.
    try {
      TConvertSessionCmdHandler handler(*sessionFactory_);
      handler.OnLogChecked = [this] {
        if (!SettleLog()) throw ELogFileRefused("log file refused");
      };
      Outcome(handler.Run(SessionFile, LogFile()));
    } catch (const ELogFileRefused& e) {
      SettleLog(e.what());
      Outcome(ceNothingRan);
    } catch (const std::exception& e) {
      Logger().Error(e.what());
      Outcome(ceNothingRan);
    }
  } else {
    Logger().Error("invalid session file: " + SessionFile);
    Outcome(ceNothingRan);
  }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!FileExists(WorkspaceFile)) {
    Logger().Error("workspace file: " + WorkspaceFile + " not exists.");
    Outcome(ceNothingRan);
    return;
  }
  Logger().Info(WorkspaceFile);
  std::string text = DecodeIniBytes(ReadFileBytes(WorkspaceFile));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    SessionFile = text.substr(start, end - start);
    RunSession();
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

void TDBConvertCmdLineProcessor::ExecuteSqlFile() {
  TDBObjectFactory* factory = SqlTarget == "source" ? sourceDB_
                              : SqlTarget == "dest" ? destDB_
                                                    : (sourceDB_ ? sourceDB_ : destDB_);
  if (!factory) {
    Logger().Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    Outcome(ceNothingRan);
    return;
  }
  Logger().Info("start execute sql.");
  try {
    TUniSqlExecutor executor(&factory->Connection());
    std::string script = DecodeIniBytes(ReadFileBytes(SqlFile));
    Logger().Info(script);
    executor.Execute(script);
    Outcome(ceSuccess);
  } catch (const std::exception& e) {
    Logger().Error(std::string("exception: ") + e.what());
    Outcome(ceFailed);
  }
  Logger().Info("end execute sql.");
}

// ---- TConvertSessionCmdHandler --------------------------------------------------

namespace {

// The command line's outputer: the log file, and on a terminal a one-line progress
// indicator on standard error (rows, rate, elapsed), redrawn at most five times a second.
class TTerminalOutputer : public TLogConvertOutputer {
 public:
  void OnProgress() override {
    uint64_t now = GetTickCount();
    if (now - last_ < 200) return;
    last_ = now;
    Draw();
  }
  void OnFinish() override {
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
    TLogConvertOutputer::OnFinish();
  }

 private:
  void Draw() {
    double seconds = Status->Elapsed() / 1000.0;
    double rate = seconds > 0 ? static_cast<double>(Status->ConvertedRows) / seconds : 0;
    std::string total = Status->TotalRows > 0 ? " / " + std::to_string(Status->TotalRows) : "";
    std::fprintf(stderr, "\r\033[K%lld%s rows  %.0f rows/s  %s", static_cast<long long>(Status->ConvertedRows),
                 total.c_str(), rate, ElapsedText(Status->Elapsed()).c_str());
    if (Status->ErrorRows > 0) std::fprintf(stderr, "  %lld rejected", static_cast<long long>(Status->ErrorRows));
    std::fflush(stderr);
    drawn_ = true;
  }
  uint64_t last_ = 0;
  bool drawn_ = false;
};

}  // namespace

TCmdExit TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
  std::unique_ptr<TConvertSession> session = factory_.LoadSession(sessionFile);
  try {
    session->CheckLogFile(logFile);
  } catch (const std::exception& e) {
    throw ELogFileRefused(e.what());
  }
  if (OnLogChecked) OnLogChecked();
  std::unique_ptr<TLogConvertOutputer> outputer;
  if (::isatty(2)) {
    outputer = std::make_unique<TTerminalOutputer>();
    outputer->FileName = logFile;
  } else {
    outputer = factory_.NewOutputer(sessionFile, logFile);
  }
  std::unique_ptr<TConvertSessionExecutor> executor = factory_.NewExecutor(sessionFile);
  SetCurrentConvertType(&session->ConvertTypeOptions());
  executor->SetSession(session.get());
  executor->SetOutputer(outputer.get());
  bool ok = executor->Execute();
  SetCurrentConvertType(nullptr);
  if (executor->Refused()) return ceNothingRan;
  if (ok && executor->FailedItems().empty() && !executor->AfterConvertFailed()) return ceSuccess;
  // Every item failed before a row could be written: nothing ran.
  if (executor->ItemCount() > 0 && executor->HardFailedCount() == executor->ItemCount() &&
      executor->TotalConverted() == 0)
    return ceNothingRan;
  return ceFailed;
}

}  // namespace tabulon
