// TSessionSaveDlg: the "Save Session" dialog: the session file (typed or
// browsed), OK, "Save && Make Batch File" and Cancel; the name is checked before
// the dialog closes. InstallSessionDialogs gives a session manager this dialog
// and the "save changed session?" question of the desktop.
#pragma once

#include <QDialog>
#include <optional>

#include "session/SessionSaver.h"

class QLineEdit;

namespace tabulon {

class TSessionManager;
class TTaskSession;

class TSessionSaveDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TSessionSaveDlg(TTaskSession& session, QWidget* parent = nullptr);
  // The checked file and whether a batch file was asked for; none after Cancel.
  const std::optional<TSessionSaveChoice>& Choice() const { return choice_; }
  // Shows the dialog modally.
  static std::optional<TSessionSaveChoice> Ask(TTaskSession& session, QWidget* parent = nullptr);

 private:
  void Check(bool makeBatchFile);
  TTaskSession& session_;
  QLineEdit* edtFile_;
  std::optional<TSessionSaveChoice> choice_;
};

void InstallSessionDialogs(TSessionManager& manager);

}  // namespace tabulon
