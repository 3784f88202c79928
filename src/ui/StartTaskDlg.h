// TStartTaskDlg ("Start a task - Tabulon"): what to do first after logging on —
// a new import from a file or a folder, or a saved session (chosen, or one of the
// recently used ones). The dialog only records the choice; the main window runs it
// once the dialog is closed, so the wizard never opens under a modal dialog.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tabulon {

class TStartTaskDlg : public QDialog {
  Q_OBJECT

 public:
  enum class TTask { None, ImportFile, ImportFolder, OpenFileSession, OpenFolderSession, LoadSession };

  explicit TStartTaskDlg(QWidget* parent = nullptr);

  TTask Task() const { return task_; }
  // The recently used session chosen from a drop-down (TTask::LoadSession).
  const QString& SessionFile() const { return sessionFile_; }

 private:
  QPushButton* AddLink(QWidget* group, const char* name, const QString& text, TTask task);
  QToolButton* AddRecentButton(QWidget* group, const char* name, const char* listName, TTask task);
  void Choose(TTask task, const QString& file = QString());

  TTask task_ = TTask::None;
  QString sessionFile_;
  QCheckBox* notShow_ = nullptr;
};

// Creates the main window's dialogs that are made once and shown on demand.
class TDialogFactory {
 public:
  virtual ~TDialogFactory() = default;
  virtual std::unique_ptr<TStartTaskDlg> CreateStartTaskDlg(QWidget* parent) const {
    return std::make_unique<TStartTaskDlg>(parent);
  }
};

}  // namespace tabulon
