// Catalogue reads of an open SQLite database: objects from sqlite_master, columns
// from the table_info pragma, indexes from the index_list and index_info pragmas.
// Table names are passed as escaped string literals (never spliced raw), so any
// name reads safely.
#pragma once

#include <string>
#include <vector>

#include "dbtarget/UniConnection.h"

namespace tabulon {

struct TColumnMeta {
  std::string Name;
  std::string DeclaredType;  // as written ("NVARCHAR(255)"); may be empty
  bool NotNull = false;
  std::string DefaultValue;  // the default's SQL text ("'x'", "0"); empty when none
  int PrimaryKeyPosition = 0;  // 1-based position in the primary key; 0 when not a key column
};

struct TIndexMeta {
  std::string Name;
  bool Unique = false;
  std::string Origin;  // "c" CREATE INDEX, "u" UNIQUE constraint, "pk" PRIMARY KEY
  std::vector<std::string> Columns;  // in index order
};

// Names of the objects of a type ("table", "view") in the main database, by name.
std::vector<std::string> CatalogObjectNames(TUniConnection& connection, const std::string& type);
// Columns of a table or view in table order; empty when no such table exists.
std::vector<TColumnMeta> CatalogColumns(TUniConnection& connection, const std::string& table);
// Indexes of a table in the order SQLite lists them.
std::vector<TIndexMeta> CatalogIndexes(TUniConnection& connection, const std::string& table);

}  // namespace tabulon
