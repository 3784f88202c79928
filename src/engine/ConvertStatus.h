// TConvertStatus: counters, times, texts and the five events of one item's run,
// shared by the converter and the outputer of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tabulon {

class TConvertStatus {
 public:
  using TEvent = std::function<void()>;

  int64_t TotalRows = 0;  // -1: no count
  int64_t ConvertedRows = 0;
  int64_t ErrorRows = 0;
  // Rows that reached the writer but are not in the target: their transaction
  // was lost, or the database refused them for reasons not of the row.
  int64_t NotSavedRows = 0;
  // Rows the database ran and stored nothing of: skipped by the table's ON
  // CONFLICT IGNORE, or (also counted in ErrorRows) matching no key in an update.
  int64_t SkippedRows = 0;
  int64_t NoKeyRows = 0;
  std::string NoKeyLines;  // where the first of those stand ("3, 5")
  double StartTick = 0;
  double EndTick = 0;
  std::string Message;
  std::string ErrorMessage;
  // The last OnError was about one row (counted in ErrorRows), not the item.
  bool LastErrorIsRow = false;
  std::string SourceDesc;
  std::string DestDesc;
  TEvent OnStart, OnFinish, OnError, OnNotify, OnProgress;

  // Counters zeroed, texts emptied, start time taken; OnStart.
  void Start();
  // End time taken; OnFinish.
  void Finish();
  // An exact count once the rows are known: when no row failed, the total becomes
  // the number converted.
  void FixTotal();
  // Milliseconds since Start.
  double Elapsed() const;
  void FireError() { Fire(OnError); }
  void FireNotify() { Fire(OnNotify); }
  void FireProgress() { Fire(OnProgress); }

  static double Now();

 private:
  static void Fire(const TEvent& e) {
    if (e) e();
  }
};

// "hh:mm:ss" of a number of milliseconds (seconds rounded half to even).
std::string ElapsedText(double milliseconds);

}  // namespace tabulon
