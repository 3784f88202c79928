#include "app/App.h"

#include <sys/utsname.h>

#include <cstdio>
#include <mutex>

#include "log/FileLogAppender.h"
#include "log/Log.h"
#include "log/LogUtil.h"
#include "log/MemoryLogAppender.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Locale.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

struct ProcessState {
  std::string programPath;
  std::vector<std::string> args;
  TApp::ErrorReporter reporter;
  std::unique_ptr<TMemoryLogAppender> errorMarker;
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

}  // namespace

std::unique_ptr<TApp>& TApp::InstanceSlot() {
  static std::unique_ptr<TApp> slot;
  return slot;
}

TApp::TApp() {
  std::string name = ExtractFileName(State().programPath);
  size_t exe = name.find(".exe");
  if (exe != std::string::npos) name.erase(exe, 4);
  appName_ = name;
}

TApp::~TApp() { DetachInteractiveLogs(); }

void TApp::SetCommandLine(std::string programPath, std::vector<std::string> args) {
  State().programPath = std::move(programPath);
  State().args = std::move(args);
}

const std::vector<std::string>& TApp::Arguments() { return State().args; }
const std::string& TApp::ProgramPath() { return State().programPath; }

TApp& TApp::Instance() {
  if (!InstanceSlot()) throw EError("TApp not create.");
  return *InstanceSlot();
}

bool TApp::Exists() { return InstanceSlot() != nullptr; }

void TApp::InitializeInstance(TApp& app) {
  try {
    // Only the published object may initialise; any other is a second application object.
    if (InstanceSlot().get() != &app) throw EAbort();
    app.Initialize();
  } catch (const EAbort&) {
    if (InstanceSlot().get() == &app) DestroyInstance();
    throw;
  } catch (const std::exception& e) {
    ShowErrorReport(e.what());
    DestroyInstance();
    throw EAbort();
  }
}

void TApp::DestroyInstance() { InstanceSlot().reset(); }

bool TApp::IsCommandLine() const { return !State().args.empty(); }

int TApp::Run() {
  TLog::Global().Debug("Start " + appName_);
  if (IsCommandLine()) {
    try {
      ExecuteCommandLine();
    } catch (const EAbort&) {
      if (ExitCode == 0) ExitCode = 2;
    } catch (const std::exception& e) {
      TLog::Global().Debug(e.what());
      if (ExitCode == 0) ExitCode = 2;
    }
    return ExitCode;
  }
  IsGUI = true;
  AttachInteractiveLogs();
  try {
    RunGUI();
  } catch (...) {
    DetachInteractiveLogs();
    throw;
  }
  DetachInteractiveLogs();
  return ExitCode;
}

void TApp::AttachInteractiveLogs() {
  // The product's own data folder, so the main window's "open exception log"
  // command finds the file whatever case the program file's name has.
  try {
    exceptionLog_ = std::make_unique<TFileLogAppender>(ExceptionLogFile("Tabulon"));
  } catch (const std::exception&) {
    exceptionLog_ = std::make_unique<TFileLogAppender>();  // no folder: the log is discarded
  }
  exceptionLog_->Level = llError;
  TLog::Global().AddAppender(exceptionLog_.get());
  State().errorMarker = std::make_unique<TMemoryLogAppender>(1024, llError);
  TLog::Global().AddAppender(State().errorMarker.get());
}

void TApp::DetachInteractiveLogs() {
  if (exceptionLog_) {
    TLog::Global().RemoveAppender(exceptionLog_.get());
    exceptionLog_.reset();
  }
  if (State().errorMarker) {
    TLog::Global().RemoveAppender(State().errorMarker.get());
    State().errorMarker.reset();
  }
}

void TApp::HandleException(const std::string& message) {
  try {
    TLog::Global().Error(message);
  } catch (const std::exception&) {
    // The exception log may be unwritable; the report below still shows the error.
  }
  if (IsGUI) ShowErrorReport(message);
  ClearErrorLog();
}

void TApp::SetErrorReporter(ErrorReporter reporter) { State().reporter = std::move(reporter); }

void TApp::ShowErrorReport(const std::string& text) {
  if (State().reporter) {
    State().reporter(text);
    return;
  }
  // Without a window the report goes to standard error, so it is never lost.
  std::fprintf(stderr, "tabulon: %s\n", text.c_str());
}

std::string OperatingSystemText() {
  std::string pretty;
  if (FileExists("/etc/os-release")) {
    try {
      std::string text = ReadFileBytes("/etc/os-release");
      size_t p = text.find("PRETTY_NAME=");
      if (p != std::string::npos) {
        size_t e = text.find('\n', p);
        pretty = text.substr(p + 12, e == std::string::npos ? std::string::npos : e - p - 12);
        if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
          pretty = pretty.substr(1, pretty.size() - 2);
      }
    } catch (const std::exception&) {
    }
  }
  utsname u{};
  std::string kernel;
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  if (pretty.empty()) return kernel;
  return kernel.empty() ? pretty : pretty + ", " + kernel;
}

std::string TApp::GetSystemInfo() const {
  const TLocaleInfo& locale = SystemLocale();
  return OperatingSystemText() + "\r\nSystem Language: " + locale.LanguageName +
         "\r\nSystem Decimal Separator: " + locale.DecimalSeparator;
}

bool HasErrors() { return State().errorMarker && !State().errorMarker->GetText().empty(); }

void ClearErrorLog() {
  if (State().errorMarker) State().errorMarker->Clear();
}

void ReportErrorsIfAny(const std::string& text) {
  if (!HasErrors()) return;
  TApp::ShowErrorReport(text);
  ClearErrorLog();
}

TMemoryLogAppender* ErrorMarkerLog() { return State().errorMarker.get(); }

}  // namespace tabulon
