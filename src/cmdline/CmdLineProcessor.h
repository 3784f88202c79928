// Command-line processing: TCmdLineProcessor reads the name=value arguments and
// the log file; TDBConvertCmdLineProcessor logs on and runs a session, the
// sessions of a workspace, or an SQL script; TConvertSessionCmdHandler runs one
// session file. They travel together and share this file.
//
// The log file is the full record of a run. The exit status sums it up: 0 when
// everything ran and succeeded, 1 when a session ran but an item failed or had
// rejected rows (or a script failed), 2 when nothing could run.
#pragma once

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

 private:
  bool Logon();
  bool SessionHasSection(const std::string& section) const;
  void RunSession();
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
  TCmdExit Run(const std::string& sessionFile, const std::string& logFile);

 private:
  TConvertSessionObjectFactory& factory_;
};

}  // namespace tabulon
