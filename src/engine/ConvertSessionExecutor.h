// The session executors: TSessionExecutor (the contract the command line and the
// run page use) and TConvertSessionExecutor, which runs every item of a
// conversion session through one TGridDataConverter and reports per item and for
// the whole run. They travel together.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GridDataConverter.h"
#include "engine/Outputer.h"

namespace tabulon {

class TConvertSession;
class TTaskSession;

class TSessionExecutor {
 public:
  virtual ~TSessionExecutor() = default;
  virtual void SetSession(TTaskSession* session) { session_ = session; }
  // True when the run was carried out (even with row errors or failed items).
  virtual bool Execute() = 0;
  virtual void Stop() = 0;
  void SetOutputer(TOutputer* outputer) { outputer_ = outputer; }

 protected:
  TTaskSession* session_ = nullptr;  // not owned
  TOutputer* outputer_ = nullptr;    // not owned
};

// How one item of a run ended, for reports that outlive the run.
struct TItemResult {
  enum TState { irDone, irPartly, irFailed };
  std::string Source;  // the file
  std::string Target;  // the table
  TState State = irDone;
  std::string Error;   // why it failed, or what ended it early
  bool Stopped = false;
  int64_t Converted = 0;
  int64_t Rejected = 0;
  int64_t NotSaved = 0;
  bool Update = false;       // the rows update existing ones
  int64_t Skipped = 0;       // skipped by the table's ON CONFLICT IGNORE
  int64_t NoKey = 0;         // matched no key (also counted in Rejected)
  std::string NoKeyLines;
  double Elapsed = 0;  // milliseconds
  TGridDataConverter::TItemNotes Notes;
  // A stopped item that a later run can resume: the line its last commit ended at.
  int64_t ResumeLine = 0;
};

class TConvertSessionExecutor : public TSessionExecutor {
 public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  void SetSession(TTaskSession* session) override;
  bool Execute() override;
  void Stop() override;
  virtual void Convert();
  void SetBatchOutputer(TBatchOutputer* outputer) { batch_ = outputer; }

  bool Stopped = false;
  // Resuming: whether the run writes checkpoints, and whether it goes on from the
  // one the target database holds for the session (Session: its name there; empty:
  // the session's own, see ResumeSessionKey). Set before Execute.
  TResumeRun ResumeRun;
  int64_t TotalConverted() const { return totalConverted_; }
  // Items that failed or converted only partly.
  const std::vector<std::string>& FailedItems() const { return failed_; }
  // Items that failed before or while converting (not merely partly converted).
  size_t HardFailedCount() const { return hardFailed_; }
  // The run was refused before anything ran (a log file that is one of its files,
  // a folder to move files to that cannot be made).
  bool Refused() const { return refused_; }
  // The step after the items failed (files imported but not moved).
  bool AfterConvertFailed() const { return afterConvertFailed_; }
  // What ended the run outside its items (a refusal, an error before or after
  // them), or empty.
  const std::string& RunError() const { return runError_; }
  size_t ItemCount() const { return itemCount_; }
  const std::vector<std::string>& SucceededItems() const { return succeeded_; }
  TGridDataConverter& Converter() { return converter_; }
  // Every item attempted by the last Execute, in order.
  const std::vector<TItemResult>& ItemResults() const { return results_; }
  // Called as each item ends, with its result.
  std::function<void(const TItemResult&)> OnItemDone;

 private:
  void Output(const std::string& text);
  void ItemFailed(const std::string& error, const std::string& where);
  void ReportItem(const std::string& result);
  void WriteRecentCopy();
  void ItemDone(TItemResult result);
  void FinishOpenTarget();
  // Loads the checkpoint of a resumed run; answers the index of the first item to run.
  size_t PrepareResume();

  TConvertSession* convertSession_ = nullptr;
  TConvertOutputer* convertOutputer_ = nullptr;
  TBatchOutputer* batch_ = nullptr;
  TGridDataConverter converter_;
  size_t itemCount_ = 0;
  int64_t totalConverted_ = 0;
  size_t hardFailed_ = 0;
  bool refused_ = false;
  bool afterConvertFailed_ = false;
  std::string runError_;
  std::vector<std::string> failed_;
  std::vector<std::string> succeeded_;
  std::vector<TItemResult> results_;
};

}  // namespace tabulon
