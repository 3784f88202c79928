// TPostgresDBDictionary: the structure of a PostgreSQL database from pg_catalog —
// schemas, the tables and views of a schema, a table's columns with their types
// as the server writes them ("character varying(20)", "numeric(10,2)"), not-null
// flags, defaults, the primary key, identity and serial columns, and indexes.
// An empty schema means the connection's schema (the first of its search path).
#pragma once

#include "dbtarget/DBDictionary.h"

namespace tabulon {

class TPgConnection;

class TPostgresDBDictionary : public TDBDictionary {
 public:
  void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) override;
  void GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) override;
  std::vector<std::string> GetSchemas() override;
  std::string GetDefaultSchema() override;
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
  TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
  // The columns of the primary key, else of the first unique index of one column.
  std::vector<std::string> GetUniqueIndexFields(const std::string& schema, const std::string& table) override;

  // Whether one column alone is the primary key or has a unique index (or
  // constraint) of its own; an empty key asks whether the table has any.
  bool HasUniqueKey(const std::string& schema, const std::string& table, const std::string& key);

 private:
  TPgConnection& Session() const;
  std::string SchemaOr(const std::string& schema);
};

}  // namespace tabulon
