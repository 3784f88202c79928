// TApp: the root of the application chain. One application object exists per
// process; any command-line argument means command-line mode, where no window and
// no window system are ever touched.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorReport.h"
#include "platform/Errors.h"

namespace tabulon {

class TFileLogAppender;
class TMemoryLogAppender;

class TApp {
 public:
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  // The process's program path and arguments (without the program), given by main
  // before the application object is made.
  static void SetCommandLine(std::string programPath, std::vector<std::string> args);
  static const std::vector<std::string>& Arguments();
  static const std::string& ProgramPath();

  // The application object; raises "TApp not create." when none exists.
  static TApp& Instance();
  static bool Exists();

  // True when the process was started with at least one argument.
  virtual bool IsCommandLine() const;
  // Runs the program; answers the process exit status.
  virtual int Run();
  virtual bool ExecuteCommandLine() { return false; }
  virtual void RunGUI() = 0;
  virtual std::string GetSystemInfo() const;

  // The program's file name without folder, its first ".exe" removed (case-sensitive).
  const std::string& AppName() const { return appName_; }
  bool IsGUI = false;
  // Exit status of a command-line run: 0 all succeeded, 1 something failed, 2 nothing ran.
  int ExitCode = 0;

  // Logs an exception that escaped the main window's event handling; when the
  // window runs, shows the error report window with it; clears the error marker log.
  void HandleException(const std::string& message);

  // The error report window of the desktop (installed by the user interface).
  // Command-line mode has none: reports then go to the logs only.
  using ErrorReporter = tabulon::ErrorReporter;
  static void SetErrorReporter(ErrorReporter reporter);
  static void ShowErrorReport(const std::string& text);

 protected:
  TApp();

  // Makes the one application object of class T: refuses with the silent
  // cancellation when one exists; publishes it, then runs its Initialize. A failure
  // of Initialize is shown in the error report and ends in the silent cancellation.
  template <class T>
  static T& CreateInstance() {
    if (Exists()) throw EAbort();
    auto app = std::make_unique<T>();
    T* raw = app.get();
    InstanceSlot() = std::move(app);
    InitializeInstance(*raw);
    return *raw;
  }
  // The construction steps that need the finished object (virtual calls).
  virtual void Initialize() {}
  // Frees the one instance (the object itself): used at the end of Run.
  static void DestroyInstance();
  static std::unique_ptr<TApp>& InstanceSlot();
  static void InitializeInstance(TApp& app);

 private:
  void AttachInteractiveLogs();
  void DetachInteractiveLogs();

  std::string appName_;
  std::unique_ptr<TFileLogAppender> exceptionLog_;
};

// The operating system's name and version, e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64".
std::string OperatingSystemText();

}  // namespace tabulon
