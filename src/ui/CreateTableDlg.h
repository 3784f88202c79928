// TCreateTableDlg: designs a table — name, fields with type, default, not-null,
// primary-key and auto-increment flags, indexes — shows its CREATE statement as
// the design changes, and creates it through the kind's table creator. Also
// TSqlMessageForm, the window that reports the outcome with the statement.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "dbtarget/CreateTableCommand.h"
#include "platform/NameValueList.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QsciScintilla;

namespace tabulon {

class TSqlMessageForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSqlMessageForm(QWidget* parent = nullptr);
  // The message (black) with an optional detail line (red), and the statement.
  void Show(const QString& message, const QString& detail, const QString& sql);
  QString Message() const;
  QString Sql() const;

 private:
  QLabel* txtMessage_;
  QLabel* txtDetail_;
  QsciScintilla* edtSql_;
};

class TCreateTableDlg : public QDialog, public TCreateTableDialog {
  Q_OBJECT

 public:
  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  // TCreateTableDialog
  void MakeReadOnly() override;
  void SetCreator(TTableCreator* creator) override;
  void SetDictionary(TDBDictionary* dictionary) override;
  void SetSchemaName(const std::string& schema) override;
  void SetTableName(const std::string& name) override;
  std::string GetTableName() const override;
  void SetProposedFields(const TNameValueList* fields) override { proposed_ = fields; }
  void SetProposalReasons(const std::vector<std::string>& reasons) override { reasons_ = reasons; }
  void FillFromProposal() override;
  void FillFromTable(const TTableInfo& info) override;
  bool ShowModal() override;
  bool Created() const override { return created_; }

  bool ReadOnly() const { return readOnly_; }
  const TNameValueList& DetectedTypes() const { return detectedTypes_; }
  // The design as a table description (names, types and defaults trimmed).
  TTableInfo Collect() const;
  // The statements the creator builds from the design, or "-- " + why it cannot.
  QString DesignSql() const;
  // The first failing check's message, with the offending cell selected; empty
  // when the design is valid.
  QString Validate();
  void ShowSqlView(bool sql);
  TSqlMessageForm* MessageForm() const { return messageForm_; }

  // Column positions of the field grid.
  enum { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc };
  enum { clmIndexName, clmColumns, clmIndexType };

 public slots:
  void accept() override;
  void reject() override;

 private:
  void BuildLayout();
  void AddFieldRow(int at, const QString& name, const QString& type, const QString& defaultValue, bool notNull,
                   bool pk, bool autoInc);
  void AddIndexRow(int at, const QString& name, const QString& columns, const QString& kind);
  void InsertRow(QTableWidget* grid);
  void DeleteRow(QTableWidget* grid, const QString& message);
  void FieldChanged(int row, int column);
  void FieldTypeModeChanged(int index);
  void FitFieldNames();
  void UpdateSql();
  void Warn(const QString& message);
  std::vector<std::string> FieldNamesExcept(int row) const;

  TTableCreator* creator_ = nullptr;
  TDBDictionary* dictionary_ = nullptr;
  const TNameValueList* proposed_ = nullptr;
  TNameValueList detectedTypes_;
  std::vector<std::string> reasons_;
  bool readOnly_ = false;
  bool created_ = false;
  bool filling_ = false;
  bool sqlView_ = false;

  QLabel* lblSchema_;
  QComboBox* cbbSchema_;
  QLineEdit* edtTableName_;
  QComboBox* cbbFieldTypeMode_;
  QTabWidget* pcTable_;
  QTableWidget* grdColumns_;
  QTableWidget* grdIndexes_;
  QToolButton* btnInsertColumn_;
  QToolButton* btnDeleteColumn_;
  QToolButton* btnInsertIndex_;
  QToolButton* btnDeleteIndex_;
  QWidget* pnlDesign_;
  QWidget* pnlSql_;
  QsciScintilla* synSql_;
  QSplitter* splitter_;
  QToolButton* btnChangeView_;
  QPushButton* okBtn_;
  QPushButton* cancelBtn_;
  TSqlMessageForm* messageForm_;
};

// Installs TCreateTableDlg as the dialog of TCreateTableCommand.
void InstallCreateTableDialog();

}  // namespace tabulon
