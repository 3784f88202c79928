// TPostgresLogonForm: the logon dialog of a PostgreSQL server — host, port,
// database, user, password ("Save Password" keeps it enciphered in the recent
// list), schema and SSL mode, a Test button that tries the settings without
// keeping the session, and "New " that creates a database on the server when
// the user's role may. Errors are shown inside the dialog in libpq's words;
// the password never appears in them.
#pragma once

#include <string>

#include "ui/SqliteLogonForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tabulon {

class TPostgresDBLogonOption;

class TPostgresLogonForm : public TDBLogonFormBase {
  Q_OBJECT

 public:
  explicit TPostgresLogonForm(QWidget* parent = nullptr);

  std::string Kind() const override { return "Postgres"; }
  // The last error told in the dialog ("lblError"); empty when none.
  QString ErrorText() const;

 public slots:
  void TestClicked();
  void NewClicked();

 protected:
  void ConnectionAssigned() override;
  void OpenConnection() override;
  bool CheckInput() override;
  std::string DescribeTarget() const override;
  void LoadFromOption(TDBLogonOption& option) override;
  void SaveToOption(TDBLogonOption& option) override;
  void ReportError(const QString& text) override;

 private slots:
  void RecentChosen(int index);

 private:
  // "user@host:port/database" as typed (libpq's defaults where empty), never
  // the password.
  std::string Target() const;
  void ClearError();

  QComboBox* recent_;
  QLineEdit* host_;
  QLineEdit* port_;
  QLineEdit* database_;
  QPushButton* new_;
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* savePassword_;
  QLineEdit* schema_;
  QComboBox* sslMode_;
  QLabel* error_;
  bool filling_ = false;
};

}  // namespace tabulon
