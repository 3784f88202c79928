/*
 * Fits the shared table creator to PostgreSQL: its helper, its DEFAULT clause and the column types
 * it offers.
 */
#include "dbtarget/postgres/PostgresTableCreator.h"

#include "dbtarget/postgres/PostgresDBHelper.h"

namespace tabulon {

TPostgresTableCreator::TPostgresTableCreator() { Initialize(); }

void TPostgresTableCreator::CreateDBHelper() { dbHelper_ = std::make_unique<TPostgresDBHelper>(); }

std::string TPostgresTableCreator::GetDefaultClause() const {
  // The default becomes a quoted string literal, which PostgreSQL converts to the column's type: 5
  // gives DEFAULT '5'.
  return " DEFAULT '" + dbHelper_->EscapeString(fieldInfo_.DefaultValue) + "' ";
}

void TPostgresTableCreator::InitDataTypes() {
  DataTypeNames = {"text",    "varchar(255)", "char(255)",        "smallint", "integer", "bigint",
                   "numeric", "real",         "double precision", "boolean",  "date",    "time",
                   "timestamp", "timestamptz", "bytea",          "uuid",     "json",    "jsonb"};
  DefaultDataType = "text";
}

// json has no equality operator, so it cannot be a key; jsonb is left off this list.
void TPostgresTableCreator::InitNoKeyDataTypes() { NoKeyDataTypes = {"bytea", "json"}; }

}  // namespace tabulon
