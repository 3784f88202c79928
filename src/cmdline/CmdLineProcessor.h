// Command-line processing: TCmdLineProcessor reads the name=value arguments and
// the log file; TDBConvertCmdLineProcessor logs on and runs a session, the
// sessions of a workspace, or an SQL script; TConvertSessionCmdHandler runs one
// session file. They travel together and share this file.
//
// The log file is the full record of a run. The exit status sums it up: 0 when
// everything ran and succeeded, 1 when a session ran but an item failed or had
// rejected rows (or a script failed), 2 when nothing could run, 128 + the signal
// when SIGINT or SIGTERM stopped it. Standard error gets every reason a run
// failed or did nothing ("tabulon: <reason>"), a progress line on a terminal, and
// the summary at the end (unless quiet=1 or -q).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NameValueList.h"

namespace tabulon {

class TConvertSession;
class TConvertSessionObjectFactory;
struct TItemResult;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TFileLogAppender;
class TLogger;

enum TCmdExit { ceSuccess = 0, ceFailed = 1, ceNothingRan = 2 };

// Standard error as the command line uses it: a progress line that is redrawn
// in place on a terminal only, and whole lines that first clear it.
class TCmdConsole {
 public:
  TCmdConsole();
  bool IsTerminal() const { return terminal_; }
  void Progress(const std::string& text);
  void ClearProgress();
  void Line(const std::string& text);
  // "tabulon: " + the text on one line (line breaks of the text become "; ").
  void Error(const std::string& text);

 private:
  bool terminal_ = false;
  bool drawn_ = false;
};

// The nearest of `known` to `name` (compared without regard to case) when it is
// close enough to be a misspelling of it; empty otherwise.
std::string NearestName(const std::string& name, const std::vector<std::string>& known);

// The summary line of one item: source → table, then what became of its rows.
std::string ItemSummary(const TItemResult& result);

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
  // The summary lines of the run so far, the last one saying what the exit status means.
  std::vector<std::string> SummaryLines() const;

 protected:
  // Records an outcome: the exit status is the worst outcome of what ran.
  void Outcome(TCmdExit outcome);
  TLogger& Logger() const { return *logger_; }
  TCmdConsole& Console() { return console_; }
  // Logs an error line and prints it on standard error; `arguments`: the
  // arguments are at fault, so the line points to the usage.
  void ReportError(const std::string& text, bool arguments = false);
  // The parameter names this processor reads.
  virtual std::vector<std::string> KnownNames() const { return {"logfile", "quiet"}; }
  // Where the usage of this command is: " (see 'tabulon --help')".
  virtual const char* SeeHelp() const;
  // How a stopped run is taken up again, for its summary.
  virtual const char* HowToResume() const { return "run again with resume=1 to continue"; }
  // Something the run did, for the summary.
  void AddSummaryLine(const std::string& line) { summary_.push_back(line); }
  void AddRowsKept(int64_t rows) { rowsKept_ += rows; }
  bool StopRequested() const;
  // An item ended: its summary line; its failure (or, when quiet, its rejected rows) at once.
  void ItemDone(const TItemResult& result);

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
  // A session, workspace or script was attempted: the log gets the summary.
  bool attempted_ = false;
  // Errors are also printed (not when a missing run target was already reported).
  bool echoErrors_ = true;
  bool quiet_ = false;

 protected:
  // Bare session files become session=, -q becomes quiet=1; what cannot be
  // understood is reported. False when an argument makes the run impossible.
  // A command with a syntax of its own reads the arguments its way, filling the
  // parameters through AddParam and noting what it cannot take with NoteArgument.
  virtual bool ReadArguments();
  const std::vector<std::string>& Arguments() const { return args_; }
  void AddParam(const std::string& nameValue) { params_.AddLine(nameValue); }
  // Reported once the log is open; `fatal`: the run cannot start.
  void NoteArgument(const std::string& text, bool fatal) { argNotes_.push_back({text, fatal}); }

 private:
  bool Init();
  void ReportSummary();
  std::vector<std::string> args_;
  TCmdConsole console_;
  std::vector<std::string> summary_;
  int64_t rowsKept_ = 0;
  int64_t resumeLine_ = 0;  // an item stopped where a resumed run goes on
  bool argumentsOk_ = true;
  struct TArgNote {
    std::string text;
    bool fatal;
  };
  std::vector<TArgNote> argNotes_;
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

  // The target kind the arguments ask for: "Postgres" when any "pg_…" argument is
  // given, or when no SQLite file is named and the session's [TargetDB] says
  // DBType=Postgres; else "Sqlite".
  std::string TargetKind() const;
  // Called before logging on when the target kind is not the one of the target
  // factory given: answers the factory of that kind (the application owns it).
  std::function<TDBObjectFactory*(const std::string& kind)> OnTargetKind;

  std::string WorkspaceFile, SessionFile, SqlFile, SqlTarget;
  bool ForeignKeys = false;  // foreign_keys=1
  bool Resume = false;       // resume=1
  int Resumable = -1;        // resumable=0/1 (-1: as the session says)

 protected:
  std::string LogFileConflict() const override;
  std::vector<std::string> KnownNames() const override;

 private:
  bool Logon();
  std::string DatabaseFile() const;
  bool SessionHasSection(const std::string& section) const;
  void RunSession();
  void RunSessionHeld();
  void RunWorkspace();
  // False when the script failed or could not run.
  bool ExecuteSqlFile();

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
  // Runs a session built in memory the same way (`sessionFile`: the file it was
  // saved to, or empty).
  TCmdExit Run(TConvertSession& session, const std::string& sessionFile, const std::string& logFile);
  // Called once the log file has passed the check, before the run writes to it.
  std::function<void()> OnLogChecked;
  // Called as each item ends.
  std::function<void(const TItemResult&)> OnItemDone;
  // Foreign keys are on for the whole command line (foreign_keys=1).
  bool ForeignKeys = false;
  // Go on where the session's stopped import ended (resume=1).
  bool Resume = false;
  // Checkpoints at commits: 1 or 0 from the command line, -1 as the session's
  // "Resumable" key says (default on).
  int Resumable = -1;
  // Draws the progress line and prints item failures; none: silent.
  TCmdConsole* Console = nullptr;
  // Rows the run kept in the target.
  int64_t RowsKept = 0;
  // What ended the run outside its items, or empty.
  std::string RunError;

 private:
  TConvertSessionObjectFactory& factory_;
};

}  // namespace tabulon
