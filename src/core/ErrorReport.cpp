/*
 * Keeps one process-wide reporter callback and one error marker log, both reached through State().
 * The marker log collects error lines of the global log, HasErrors reads it, and ReportErrorsIfAny
 * shows the report and then empties it.
 */
#include "core/ErrorReport.h"

#include <cstdio>

#include "log/Log.h"
#include "log/MemoryLogAppender.h"

namespace tabulon {

namespace {

struct ReportState {
  ErrorReporter reporter;
  std::unique_ptr<TMemoryLogAppender> errorMarker;
};

ReportState& State() {
  static ReportState state;
  return state;
}

}  // namespace

void SetErrorReporter(ErrorReporter reporter) { State().reporter = std::move(reporter); }

void ShowErrorReport(const std::string& text) {
  if (State().reporter) {
    State().reporter(text);
    return;
  }
  // Without a window the report goes to standard error, so it is never lost.
  std::fprintf(stderr, "tabulon: %s\n", text.c_str());
}

// Detaching first takes any earlier log out of "Global" before it is freed, so the global log
// never keeps a pointer to a deleted appender.
void AttachErrorMarkerLog(std::unique_ptr<TMemoryLogAppender> log) {
  DetachErrorMarkerLog();
  State().errorMarker = std::move(log);
  if (State().errorMarker) TLog::Global().AddAppender(State().errorMarker.get());
}

void DetachErrorMarkerLog() {
  if (!State().errorMarker) return;
  TLog::Global().RemoveAppender(State().errorMarker.get());
  State().errorMarker.reset();
}

bool HasErrors() { return State().errorMarker && !State().errorMarker->GetText().empty(); }

void ClearErrorLog() {
  if (State().errorMarker) State().errorMarker->Clear();
}

void ReportErrorsIfAny(const std::string& text) {
  if (!HasErrors()) return;
  ShowErrorReport(text);
  // Clearing after the report keeps the same error lines from triggering it a second time.
  ClearErrorLog();
}

TMemoryLogAppender* ErrorMarkerLog() { return State().errorMarker.get(); }

}  // namespace tabulon
