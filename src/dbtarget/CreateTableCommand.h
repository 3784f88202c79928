// TCreateTableCommand: shows the create-table dialog for one database kind — its
// table creator, dictionary and proposed fields — and tells whether a table was
// made. TCreateTableDialog is what the command needs of the dialog; the desktop
// provides the dialog through SetCreateTableDialogMaker, so this layer stays free
// of any window system.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NameValueList.h"

namespace tabulon {

class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;
class TTableInfo;

class TCreateTableDialog {
 public:
  virtual ~TCreateTableDialog() = default;

  // Read-only view of an existing table: OK closes, no rows can be added or removed.
  virtual void MakeReadOnly() = 0;
  // The creator (not owned) names the offered types and decides which columns show.
  virtual void SetCreator(TTableCreator* creator) = 0;
  // The dictionary (not owned) supplies the schemas.
  virtual void SetDictionary(TDBDictionary* dictionary) = 0;
  // The schema the new table goes to (after SetDictionary); empty keeps the
  // dictionary's default.
  virtual void SetSchemaName(const std::string& schema) { (void)schema; }
  // Shown as the creator adjusts it.
  virtual void SetTableName(const std::string& name) = 0;
  virtual std::string GetTableName() const = 0;
  // name=type, in field order (not owned; read by FillFromProposal).
  virtual void SetProposedFields(const TNameValueList* fields) = 0;
  // Why each proposed type was chosen, in field order (may be shorter or empty).
  virtual void SetProposalReasons(const std::vector<std::string>& reasons) { (void)reasons; }
  virtual void FillFromProposal() = 0;
  virtual void FillFromTable(const TTableInfo& info) = 0;
  // Shows the dialog modally; answers Created.
  virtual bool ShowModal() = 0;
  // Whether the last OK created the table.
  virtual bool Created() const = 0;
};

using TCreateTableDialogMaker = std::function<std::unique_ptr<TCreateTableDialog>()>;
// Installed by the desktop at start; without it a command cannot be built.
void SetCreateTableDialogMaker(TCreateTableDialogMaker maker);
// A new dialog; raises "No create-table dialog is available" without a maker.
std::unique_ptr<TCreateTableDialog> MakeCreateTableDialog();

class TCreateTableCommand {
 public:
  // Owns the dialog made by the installed maker.
  TCreateTableCommand();
  explicit TCreateTableCommand(std::unique_ptr<TCreateTableDialog> dialog);
  ~TCreateTableCommand();

  // Not owned.
  void SetDictionary(TDBDictionary* dictionary) { dictionary_ = dictionary; }
  void SetTableCreator(TTableCreator* creator) { creator_ = creator; }
  void SetCreateHelper(TTableCreateHelper* helper) { helper_ = helper; }

  // The proposed fields (name=type); empty for an empty new table.
  TNameValueList& Fields() { return fields_; }
  // Why each proposed type was chosen, in the order of Fields.
  std::vector<std::string>& Reasons() { return reasons_; }

  // Binds the creator and dictionary to the dialog, fills it with the helper's
  // table name and the proposed fields, shows it; answers whether a table was
  // created.
  bool Execute();
  std::string GetTableName() const;
  TCreateTableDialog& Dialog() const { return *dialog_; }

 private:
  std::unique_ptr<TCreateTableDialog> dialog_;
  TNameValueList fields_;
  std::vector<std::string> reasons_;
  TDBDictionary* dictionary_ = nullptr;
  TTableCreator* creator_ = nullptr;
  TTableCreateHelper* helper_ = nullptr;
};

}  // namespace tabulon
