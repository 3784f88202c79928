/*
 * Configures the shared table creator for SQLite. It creates a TSqliteDBHelper, lists the offered
 * column types with NVARCHAR(255) as the default, marks BLOB, CLOB, TEXT and NTEXT as key-less
 * types, and writes defaults as quoted literals through the helper's EscapeString.
 */
#include "dbtarget/sqlite/SqliteTableCreator.h"

#include "dbtarget/sqlite/SqliteDBHelper.h"

namespace tabulon {

TSqliteTableCreator::TSqliteTableCreator() { Initialize(); }

void TSqliteTableCreator::CreateDBHelper() { dbHelper_ = std::make_unique<TSqliteDBHelper>(); }

std::string TSqliteTableCreator::GetDefaultClause() const {
  return " DEFAULT '" + dbHelper_->EscapeString(fieldInfo_.DefaultValue) + "' ";
}

void TSqliteTableCreator::InitDataTypes() {
  DataTypeNames = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE", "DATETIME", "NUMERIC",
                   "INTEGER",       "BOOLEAN",      "REAL",       "TEXT",      "NTEXT", "BLOB",     "CLOB"};
  DefaultDataType = "NVARCHAR(255)";
}

void TSqliteTableCreator::InitNoKeyDataTypes() { NoKeyDataTypes = {"BLOB", "CLOB", "TEXT", "NTEXT"}; }

}  // namespace tabulon
