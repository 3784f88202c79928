// The error report of the desktop and the error marker log that feeds it. They
// live on the ground floor because the engine reports through them, while the
// application object (which attaches the log and installs the window) sits on top.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tabulon {

class TMemoryLogAppender;

// Shows an error report: the installed reporter (the desktop's error window), or
// one "tabulon: " line on standard error when none is installed.
using ErrorReporter = std::function<void(const std::string& text)>;
void SetErrorReporter(ErrorReporter reporter);
void ShowErrorReport(const std::string& text);

// The error marker log: error lines of "Global" while the main window runs.
// Attach takes ownership and adds it to "Global"; Detach removes and frees it.
void AttachErrorMarkerLog(std::unique_ptr<TMemoryLogAppender> log);
void DetachErrorMarkerLog();
bool HasErrors();
void ClearErrorLog();
// When HasErrors: shows the error report window with the text, then clears the log.
void ReportErrorsIfAny(const std::string& text);
// The error marker log while it exists, else null.
TMemoryLogAppender* ErrorMarkerLog();

}  // namespace tabulon
