// TSqliteTableCreator: CREATE TABLE for SQLite — its offered types, DEFAULT
// literals, INTEGER PRIMARY KEY AUTOINCREMENT, index names made unique per table.
#pragma once

#include "dbtarget/TableCreator.h"

namespace tabulon {

class TSqliteTableCreator : public TTableCreator {
 public:
  TSqliteTableCreator();

  void CreateDBHelper() override;
  // " DEFAULT '" + the default value with every "'" doubled + "' ".
  std::string GetDefaultClause() const override;
  std::string GetAutoIncrementClause() const override { return " PRIMARY KEY AUTOINCREMENT"; }
  bool KeepIndexNames() const override { return false; }
  void InitDataTypes() override;
  void InitNoKeyDataTypes() override;
  bool SupportsAutoIncrement() const override { return true; }
};

}  // namespace tabulon
