// TSessionManager: owned by the application; asks whether changed sessions shall
// be saved and saves them (through a TSessionSaver per call). It holds the batch
// file creator for "Save && Make Batch File" and the dialogs the desktop installs.
#pragma once

#include "session/SessionSaver.h"

namespace tabulon {

class TSessionManager {
 public:
  // The creator is not owned (the application owns both); it may be null.
  explicit TSessionManager(TBatchFileMaker* batchFileCreator) : batchFileCreator_(batchFileCreator) {}
  TSessionManager(const TSessionManager&) = delete;
  TSessionManager& operator=(const TSessionManager&) = delete;

  TBatchFileMaker* BatchFileCreator() const { return batchFileCreator_; }

  // The Yes/No box and the save dialog of the desktop.
  void SetConfirm(TSessionConfirmFunc confirm) { confirm_ = std::move(confirm); }
  void SetSaveDialog(TSessionSaveDialogFunc saveDialog) { saveDialog_ = std::move(saveDialog); }

  // TSessionSaver::AskSave and Save for the session.
  bool AskSave(TTaskSession& session);
  bool Save(TTaskSession& session);

 private:
  TSessionSaver SaverFor(TTaskSession& session) const;

  TBatchFileMaker* batchFileCreator_;
  TSessionConfirmFunc confirm_;
  TSessionSaveDialogFunc saveDialog_;
};

}  // namespace tabulon
