// The two drivers of the create-table dialog: TDestTableCreator (the wizard's
// "New Table": a table proposed from the session's source) and TNewTableCreator
// (the main window's "Create Table": an empty design). Both wire a command, a
// create helper and the kind's table creator from a database object factory.
#pragma once

#include <memory>
#include <string>

#include "dbtarget/CreateTableCommand.h"
#include "dbtarget/TableCreateHelper.h"
#include "dbtarget/TableCreator.h"

namespace tabulon {

class TDBObjectFactory;
class TSourceOptions;

class TDestTableCreator {
 public:
  // The factory (not owned; the current target factory when none is given). Fails
  // with "Can not find class type: " + class name when the kind has no table
  // creator, or when there is no factory at all.
  explicit TDestTableCreator(TDBObjectFactory* factory = nullptr);
  TDestTableCreator(TDBObjectFactory* factory, std::unique_ptr<TCreateTableDialog> dialog);
  virtual ~TDestTableCreator();

  // The session's source (not owned); without it the dialog opens empty.
  void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
  void SetTargetSchema(const std::string& schema) { helper_.SchemaName = schema; }
  // Proposes the table from the source (when set) and shows the dialog; answers
  // whether a table was created. Errors reading the source are raised before the
  // dialog opens.
  virtual bool Execute();
  std::string GetTableName() const { return command_.GetTableName(); }

  TCreateTableCommand& Command() { return command_; }
  TTableCreator& Creator() { return *creator_; }
  TTableCreateHelper& Helper() { return helper_; }

 protected:
  void Wire();

  TDBObjectFactory* factory_;
  TCreateTableCommand command_;
  TTableCreateHelper helper_;
  std::unique_ptr<TTableCreator> creator_;
  std::string kind_;
  TSourceOptions* sourceOptions_ = nullptr;
};

class TNewTableCreator : public TDestTableCreator {
 public:
  using TDestTableCreator::TDestTableCreator;
  // An empty design; the table name typed stays readable through GetTableName.
  bool Execute() override;
};

}  // namespace tabulon
