// Command-line processing: TCmdLineProcessor reads the name=value arguments and
// the log file; TDBConvertCmdLineProcessor logs on and runs a session, the
// sessions of a workspace, or an SQL script; TConvertSessionCmdHandler runs one
// session file. They travel together and share this file.
//
// The log file is the full record of a run. The exit status sums it up: 0 when
// everything ran and succeeded, 1 when a session ran but an item failed or had
// rejected rows (or a script failed), 2 when nothing could run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NameValueList.h"

namespace tabulon {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TFileLogAppender;
class TLogger;

enum TCmdExit { ceSuccess = 0, ceFailed = 1, ceNothingRan = 2 };

// The log file is one of the files a run reads or writes: nothing may be written to it.
class ELogFileRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TCmdLineProcessor {
 public:
  explicit TCmdLineProcessor(std::vector<std::string> args);
  virtual ~TCmdLineProcessor();

  void SetSessionFactory(TConvertSessionObjectFactory* factory) { sessionFactory_ = factory; }
  // Init, then Process inside a guard; an escaping error is logged and answers false.
  bool Execute();
  virtual bool Process() { return false; }

  // The trimmed value of the first argument with that name (any case); empty when absent.
  std::string Param(const std::string& name) const;
  const TNameValueList& Params() const { return params_; }
  const std::string& LogFile() const { return logFile_; }
  int ExitCode() const { return exitCode_; }

 protected:
  // Records an outcome: the exit status is the worst outcome of what ran.
  void Outcome(TCmdExit outcome);
  TLogger& Logger() const { return *logger_; }

  // Log lines are held back until the log file is known not to be one of the
  // run's own files (SettleLog). Hold again before a new session is loaded.
  void HoldLog();
  // Writes the held lines when LogFileConflict finds nothing (and `conflict` is
  // empty); otherwise refuses the log file: nothing is ever written to it, the
  // reason goes to standard error, and LogRefused becomes true.
  bool SettleLog(const std::string& conflict = std::string());
  // Why the log file must not be written, or empty.
  virtual std::string LogFileConflict() const { return std::string(); }
  bool LogRefused() const { return logRefused_; }

  TConvertSessionObjectFactory* sessionFactory_ = nullptr;
  int exitCode_ = ceNothingRan;
  bool anythingRan_ = false;
  bool anythingFailed_ = false;

 private:
  bool Init();
  std::vector<std::string> args_;
  TNameValueList params_;
  std::string logFile_;
  TLogger* logger_ = nullptr;
  std::unique_ptr<TFileLogAppender> appender_;
  bool logRefused_ = false;
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
 public:
  using TCmdLineProcessor::TCmdLineProcessor;
  void SetSourceDBObjectFactory(TDBObjectFactory* f) { sourceDB_ = f; }
  void SetDestDBObjectFactory(TDBObjectFactory* f) { destDB_ = f; }
  void SetSourceConvertObjectFactory(TDBConvertObjectFactory* f) { sourceConvert_ = f; }
  void SetDestConvertObjectFactory(TDBConvertObjectFactory* f) { destConvert_ = f; }

  bool Process() override;

  std::string WorkspaceFile, SessionFile, SqlFile, SqlTarget;

 protected:
  std::string LogFileConflict() const override;

 private:
  bool Logon();
  std::string DatabaseFile() const;
  bool SessionHasSection(const std::string& section) const;
  void RunSession();
  void RunSessionHeld();
  void RunWorkspace();
  void ExecuteSqlFile();

  TDBObjectFactory* sourceDB_ = nullptr;
  TDBObjectFactory* destDB_ = nullptr;
  TDBConvertObjectFactory* sourceConvert_ = nullptr;
  TDBConvertObjectFactory* destConvert_ = nullptr;
};

class TConvertSessionCmdHandler {
 public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory& factory) : factory_(factory) {}
  // Loads and runs one session; answers the outcome for the exit status.
  // The log file is checked against the session's files first: ELogFileRefused.
  TCmdExit Run(const std::string& sessionFile, const std::string& logFile);
  // Called once the log file has passed the check, before the run writes to it.
  std::function<void()> OnLogChecked;

 private:
  TConvertSessionObjectFactory& factory_;
};

}  // namespace tabulon
