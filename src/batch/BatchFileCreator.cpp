/*
 * Opens the batch file dialog, blank or preset with a session file. Each call makes a fresh dialog
 * through CreateDialog, freed on return.
 */
#include "batch/BatchFileCreator.h"

namespace tabulon {

void TBatchFileCreator::ShowDialog() {
  std::unique_ptr<TBatchFileCreateDlg> dlg = CreateDialog();
  dlg->Execute();
}

void TBatchFileCreator::ShowDialogFor(const std::string& sessionFile) {
  std::unique_ptr<TBatchFileCreateDlg> dlg = CreateDialog();
  dlg->SetSessionFile(sessionFile);
  dlg->Execute();
}

}  // namespace tabulon
