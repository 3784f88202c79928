// The logon dialog: opens the database the program works on. TDBLogonFormBase
// runs the kind-independent part (the kind picker, status, connect sequence, recent
// databases, saving the settings that worked); TSqliteLogonForm adds the file,
// password and Unicode controls and the "New " button that creates an empty
// database file (the PostgreSQL form is in PostgresLogonForm.h).
#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "dbtarget/DBLogon.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tabulon {

class TPathEdit;
class TUniConnection;
class TDBLogonOption;

class TDBLogonFormBase : public QDialog, public TDBLogonForm {
  Q_OBJECT

 public:
  explicit TDBLogonFormBase(QWidget* parent = nullptr);

  void SetConnection(TUniConnection* connection) override;
  void SetDBLogonOption(TDBLogonOption* option) override { option_ = option; }
  void SetFormUseMode(TFormUseMode mode) override;
  void ShowModal() override;

  TUniConnection* Connection() const { return connection_; }
  TDBLogonOption* DBLogonOption() const { return option_; }
  TFormUseMode FormUseMode() const { return mode_; }
  // "Source" or "Dest" when the program has two different database factories;
  // otherwise empty.
  std::string Role() const;
  // The database kind this dialog logs on to ("Sqlite", "Postgres").
  virtual std::string Kind() const = 0;
  // Set when the user picked another kind in "cbbDBKind": the dialog closed
  // without connecting, and the caller shows that kind's dialog. Empty otherwise.
  const std::string& RequestedKind() const { return requestedKind_; }

  // The kinds the picker offers: kind name and caption, in order.
  static const std::vector<std::pair<std::string, QString>>& Kinds();

 public slots:
  void ConnectClicked();

 protected:
  virtual void ConnectionAssigned() {}
  virtual void OpenConnection() = 0;
  virtual bool CheckInput() { return true; }
  virtual void BeforeConnect() {}
  virtual std::string DescribeTarget() const { return std::string(); }
  virtual void LoadFromOption(TDBLogonOption& option) = 0;
  virtual void SaveToOption(TDBLogonOption& option) = 0;

  // Binds the status label and the buttons by their names; the kind's form calls it
  // once its controls exist.
  void BindCommonControls();
  // The label and drop-down ("lblDBKind", "cbbDBKind") that switch the kind; the
  // kind's form puts them at the top of its layout.
  QComboBox* MakeKindPicker(QLabel*& label);
  // Where a failed connect is told; by default a message box.
  virtual void ReportError(const QString& text);
  void SetStatus(const QString& text, const QColor& color);
  bool ServesTarget() const;

 private:
  TUniConnection* connection_ = nullptr;
  TDBLogonOption* option_ = nullptr;
  TFormUseMode mode_ = fumSingleLogon;
  QLabel* status_ = nullptr;
  QPushButton* connect_ = nullptr;
  QPushButton* help_ = nullptr;
  QComboBox* kind_ = nullptr;
  std::string requestedKind_;
  int connectWidth_ = 0;
};

class TSqliteLogonForm : public TDBLogonFormBase {
  Q_OBJECT

 public:
  explicit TSqliteLogonForm(QWidget* parent = nullptr);

  // The provider's names of its encryption algorithms, in the order they are tried.
  static const char* const kEncryptionAlgorithms[7];
  std::string Kind() const override { return "Sqlite"; }

 protected:
  void ConnectionAssigned() override;
  void OpenConnection() override;
  bool CheckInput() override;
  void BeforeConnect() override;
  std::string DescribeTarget() const override;
  void LoadFromOption(TDBLogonOption& option) override;
  void SaveToOption(TDBLogonOption& option) override;

 private slots:
  void RecentChosen(int index);
  void NewClicked();

 private:
  void CreateDatabaseFile(const std::string& fileName);
  QString FileName() const;

  QComboBox* recent_;
  TPathEdit* file_;
  QPushButton* new_;
  QLineEdit* password_;
  QCheckBox* savePassword_;
  QCheckBox* useUnicode_;
  bool filling_ = false;
};

// Registers the logon dialogs of the kinds (SQLite, PostgreSQL) with the class
// registry, so the logon objects of the core show them.
void InstallLogonDialog();

}  // namespace tabulon
