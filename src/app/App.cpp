/*
 * Holds two pieces of process-wide state: the command line, set by main through SetCommandLine,
 * and the one application object in a static slot. The constructor derives the application name
 * from the stored path, so SetCommandLine must run first. Run picks command-line mode when any
 * argument exists; there, exceptions become exit code 2 unless the code is already nonzero.
 * Otherwise it attaches the exception and error-marker logs around RunGUI. OperatingSystemText and
 * GetSystemInfo build the system description from /etc/os-release and uname.
 */
#include "app/App.h"

#include <sys/utsname.h>

#include <cstdio>
#include <mutex>

#include "core/AppGlobals.h"
#include "core/ErrorReport.h"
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
  // Only the first ".exe" anywhere in the name is removed: "/opt/tabulon.exe" gives "tabulon", and
  // "a.exe.bak" gives "a.bak".
  size_t exe = name.find(".exe");
  if (exe != std::string::npos) name.erase(exe, 4);
  appName_ = name;
}

TApp::~TApp() {
  SetAppIsGUI(false);
  DetachInteractiveLogs();
}

void TApp::SetCommandLine(std::string programPath, std::vector<std::string> args) {
  State().programPath = std::move(programPath);
  // The path is also copied into the global application settings.
  SetAppProgramPath(State().programPath);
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
    // The published object is freed only when it is the failing one; an object that is not in the
    // slot leaves the slot untouched.
    if (InstanceSlot().get() == &app) DestroyInstance();
    throw;
  } catch (const std::exception& e) {
    // Any other failure is reported, the instance is freed, and the failure becomes EAbort, so
    // callers see a single cancellation type.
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
      // A nonzero code already set by ExecuteCommandLine, such as 1, is kept; otherwise the code
      // becomes 2.
      if (ExitCode == 0) ExitCode = 2;
    } catch (const std::exception& e) {
      TLog::Global().Debug(e.what());
      if (ExitCode == 0) ExitCode = 2;
    }
    return ExitCode;
  }
  // IsGUI is set before the logs are attached and RunGUI runs, so HandleException shows the error
  // report from then on.
  IsGUI = true;
  SetAppIsGUI(true);
  AttachInteractiveLogs();
  try {
    RunGUI();
  } catch (...) {
    // Detaching before rethrowing keeps the global log from holding the appender after
    // exceptionLog_ is freed.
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
    // A default-constructed appender stands in when no log file path can be made, so Level and
    // AddAppender below always have an object.
    exceptionLog_ = std::make_unique<TFileLogAppender>();  // no folder: the log is discarded
  }
  exceptionLog_->Level = llError;
  TLog::Global().AddAppender(exceptionLog_.get());
  AttachErrorMarkerLog(std::make_unique<TMemoryLogAppender>(1024, llError));
}

void TApp::DetachInteractiveLogs() {
  // The guard makes a second detach harmless; both Run and the destructor call this method.
  if (exceptionLog_) {
    TLog::Global().RemoveAppender(exceptionLog_.get());
    exceptionLog_.reset();
  }
  DetachErrorMarkerLog();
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

void TApp::SetErrorReporter(ErrorReporter reporter) { tabulon::SetErrorReporter(std::move(reporter)); }

void TApp::ShowErrorReport(const std::string& text) { tabulon::ShowErrorReport(text); }

std::string OperatingSystemText() {
  std::string pretty;
  if (FileExists("/etc/os-release")) {
    try {
      std::string text = ReadFileBytes("/etc/os-release");
      size_t p = text.find("PRETTY_NAME=");
      if (p != std::string::npos) {
        size_t e = text.find('\n', p);
        // The 12 skipped characters are "PRETTY_NAME=", and the value runs to the end of its line.
        // For example, PRETTY_NAME="Debian GNU/Linux 12" gives Debian GNU/Linux 12 once the quotes
        // are removed.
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
  // Without an os-release name only the kernel text is returned; with both, they are joined by ",
  // ".
  if (pretty.empty()) return kernel;
  return kernel.empty() ? pretty : pretty + ", " + kernel;
}

std::string TApp::GetSystemInfo() const {
  const TLocaleInfo& locale = SystemLocale();
  // Lines are separated with CRLF.
  return OperatingSystemText() + "\r\nSystem Language: " + locale.LanguageName +
         "\r\nSystem Decimal Separator: " + locale.DecimalSeparator;
}

}  // namespace tabulon
