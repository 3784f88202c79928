// TBatchFileCreateDlg: the batch file dialog as the core sees it. It keeps the
// three file boxes as texts, computes their defaults, and runs the "OK" and
// "Create && Schedule Task" steps on its options; the desktop's window derives
// from it, mirrors the texts in its controls and shows it (Execute). Messages,
// opening the written script and the task list go through virtual hooks, so the
// steps run the same with and without a window.
#pragma once

#include <memory>
#include <string>

#include "batch/BatchOptions.h"
#include "core/RttiUtil.h"

namespace tabulon {

// The batch file box's filter and default extension on this platform.
inline constexpr const char* kBatchFileFilter = "Shell scripts (*.sh)|*.sh";
inline constexpr const char* kBatchFileDefaultExt = "sh";

struct TBatchFileDefaults {
  std::string LogFile;
  std::string BatchFile;
};

// The log and batch file proposed for a session file: its extension replaced by
// ".log" and ".sh" (/jobs/daily.ldr: /jobs/daily.log and /jobs/daily.sh); a
// session file without extension gets them appended. Folder names are never
// touched, even when they hold the extension text.
TBatchFileDefaults BatchFileDefaults(const std::string& sessionFile);

class TBatchFileCreateDlg : public TComponent {
 public:
  TBatchFileCreateDlg(TComponent* owner, std::unique_ptr<TBatchOptions> options);
  ~TBatchFileCreateDlg() override;

  TBatchOptions& Options() const { return *options_; }

  // The boxes and the session file label.
  std::string SessionFileText;
  std::string LogFileText;
  std::string BatchFileText;
  std::string SessionFileLabel = "Session File";

  // "task" (in any case): the label reads "Task File" and the options' ParamName
  // becomes "task"; any other name changes nothing.
  virtual void SetParamName(const std::string& name);
  // The session box gets the path, the log and batch boxes its BatchFileDefaults.
  virtual void SetSessionFile(const std::string& path);

  // Shows the dialog modally (the window).
  virtual void Execute() = 0;

  // "OK": copies the boxes into the options and validates. A failed check shows
  // ErrorMessage and creates nothing; otherwise the batch file is created, the
  // message "File " + batch file + " Created." shown and the file opened for
  // editing. Answers whether the file was created; the dialog closes either way.
  // A failure to write raises the platform's error.
  bool Accept();
  // "Create && Schedule Task": the same checks and file, then the task list
  // preset with the batch file instead of the message and the editor.
  bool AcceptAndSchedule();

 protected:
  virtual void ShowMessage(const std::string& text) = 0;
  // Opens the written script in the desktop's text editor.
  virtual void OpenBatchFile(const std::string& path);
  // The task scheduler list window (periphery): nothing by default.
  virtual void ShowTaskScheduler(const std::string& batchFile);

 private:
  bool CopyAndCreate();

  std::unique_ptr<TBatchOptions> options_;
};

}  // namespace tabulon
