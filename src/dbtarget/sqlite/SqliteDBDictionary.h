// TSqliteDBDictionary: the SQLite dictionary — no schemas, no "sqlite_sequence" in
// the table list, primary keys and the auto-increment column from the table_info
// pragma, sqlite_sequence and the table's definition.
#pragma once

#include "dbtarget/DBDictionary.h"

namespace tabulon {

class TSqliteDBDictionary : public TUniDBDictionary {
 public:
  // PrimaryKeys[name] = the key position for every key column; AutoIncrements = true
  // for the key column of a table declared AUTOINCREMENT.
  void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
  std::vector<std::string> GetSchemas() override { return {}; }
  std::string GetDefaultSchema() override { return std::string(); }
  std::vector<std::string> GetTables(const std::string& schema) override;
  // The primary-key columns, in table order.
  std::vector<std::string> GetUniqueIndexFields(const std::string& schema, const std::string& table) override;
};

// True when a CREATE TABLE text declares AUTOINCREMENT (as a keyword, not inside a
// quoted name, a literal or a comment).
bool DeclaresAutoIncrement(std::string_view createSql);

}  // namespace tabulon
