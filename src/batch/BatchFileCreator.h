// TBatchFileCreator: lives with the application and opens the batch file dialog,
// empty or preset for a session file. It holds the logon options the dialog
// writes into the session file (handed over by the application, not owned).
#pragma once

#include <memory>
#include <string>

#include "batch/BatchFileCreateDlg.h"
#include "session/SessionSaver.h"

namespace tabulon {

class TLogonOption;

class TBatchFileCreator : public TBatchFileMaker {
 public:
  TBatchFileCreator() = default;
  virtual ~TBatchFileCreator() = default;
  TBatchFileCreator(const TBatchFileCreator&) = delete;
  TBatchFileCreator& operator=(const TBatchFileCreator&) = delete;

  std::string ParamName;                      // empty here; "task" for task files
  TLogonOption* SourceLogonOption = nullptr;  // not owned
  TLogonOption* DestLogonOption = nullptr;    // not owned

  void SetLogonOptions(TLogonOption* source, TLogonOption* dest) {
    SourceLogonOption = source;
    DestLogonOption = dest;
  }

  // CreateDialog, run it, free it.
  void ShowDialog();
  // CreateDialog, SetSessionFile(sessionFile) on it, run it, free it.
  void ShowDialogFor(const std::string& sessionFile) override;

  virtual std::unique_ptr<TBatchFileCreateDlg> CreateDialog() = 0;
};

}  // namespace tabulon
