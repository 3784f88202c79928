// The main window's small dialogs: database information, tab rename, the log
// viewer, the settings of config.ini, and the about box.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace tabulon {

// "Database Information": the source and target descriptions, each under its
// heading when not empty; Close and Copy.
class TDBInfoDlg : public QDialog {
  Q_OBJECT

 public:
  using TInfoSource = std::function<std::string()>;
  // By default the application's source and target descriptions.
  explicit TDBInfoDlg(QWidget* parent = nullptr, TInfoSource source = {}, TInfoSource dest = {});
  // Empties and fills the memo; the dialog does this each time it is shown.
  void Fill();
  QString Text() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TInfoSource source_, dest_;
  QPlainTextEdit* memo_;
};

// "Rename Tab Name": answers the new name, or an empty text when cancelled or blank.
class TTabRenameDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TTabRenameDlg(QWidget* parent = nullptr);
  QString Execute(const QString& currentName);

 private:
  QLabel* current_;
  QLineEdit* newName_;
};

// "Log": the in-memory log of the process.
class TLogViewerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TLogViewerForm(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QPlainTextEdit* memo_;
};

// "Options": the settings config.ini holds, stored there and applied at once on OK.
class TLoadOptionDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TLoadOptionDlg(QWidget* parent = nullptr);

 public slots:
  void accept() override;

 private:
  QComboBox* fieldType_;
  QSpinBox* commitCount_;
  QComboBox* codePage_;
  QSpinBox* stallTimeout_;
  QSpinBox* readBuffer_;
  QLineEdit* passPhrase_;
};

// "About Tabulon": version, build, the database engines in use and the licences
// of the libraries.
class TAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDlg(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLabel* text_;
};

}  // namespace tabulon
