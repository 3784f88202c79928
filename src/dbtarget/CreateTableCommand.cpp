/*
 * Keeps the dialog maker installed by the desktop in a function-local static. Each command is
 * built around a dialog from that maker or around one passed in. Either constructor raises when no
 * dialog results, so dialog_ is set for Execute, GetTableName and Dialog.
 */
#include "dbtarget/CreateTableCommand.h"

#include "dbtarget/TableCreateHelper.h"
#include "platform/Errors.h"

namespace tabulon {

namespace {

TCreateTableDialogMaker& Maker() {
  static TCreateTableDialogMaker maker;
  return maker;
}

}  // namespace

void SetCreateTableDialogMaker(TCreateTableDialogMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<TCreateTableDialog> MakeCreateTableDialog() {
  // An absent maker and a maker that answers null both raise the same error.
  if (!Maker()) throw EError("No create-table dialog is available");
  auto dialog = Maker()();
  if (!dialog) throw EError("No create-table dialog is available");
  return dialog;
}

TCreateTableCommand::TCreateTableCommand() : dialog_(MakeCreateTableDialog()) {}

TCreateTableCommand::TCreateTableCommand(std::unique_ptr<TCreateTableDialog> dialog) : dialog_(std::move(dialog)) {
  if (!dialog_) throw EError("No create-table dialog is available");
}

TCreateTableCommand::~TCreateTableCommand() = default;

bool TCreateTableCommand::Execute() {
  if (!creator_) throw EError("The create-table command has no table creator");
  dialog_->SetCreator(creator_);
  // SetSchemaName has to follow SetDictionary, as the dialog interface requires. Fields and
  // reasons are handed over before FillFromProposal reads them.
  if (dictionary_) dialog_->SetDictionary(dictionary_);
  // The wizard's target schema, so the table is made where the page looks for it.
  if (helper_ && !helper_->SchemaName.empty()) dialog_->SetSchemaName(helper_->SchemaName);
  dialog_->SetTableName(helper_ ? helper_->TableName : std::string());
  dialog_->SetProposedFields(&fields_);
  dialog_->SetProposalReasons(reasons_);
  dialog_->FillFromProposal();
  return dialog_->ShowModal();
}

std::string TCreateTableCommand::GetTableName() const { return dialog_->GetTableName(); }

}  // namespace tabulon
