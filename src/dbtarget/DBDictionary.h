// The database dictionary: the structure of the open database — schemas, tables,
// views, a table's fields with their database types, indexes, primary key and
// auto-increment column. TDBDictionary holds the connection and the kind's helper;
// TUniDBDictionary reads the catalogue; per-kind subclasses (SqliteDBDictionary.h)
// add what only their kind knows. Every list or TTableInfo returned is the
// caller's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/RttiUtil.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/TableInfo.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TUniConnection;

class TDBDictionary : public TObject {
 public:
  TDBDictionary();
  ~TDBDictionary() override;

  virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) = 0;
  virtual void GetConstraints(const std::string&, const std::string&, TTableInfo&) {}
  virtual std::string ToMetaDataName(const std::string& name) const { return name; }
  // The connection's display name (the database file for SQLite).
  virtual std::string GetDatabaseName() const;
  virtual std::vector<std::string> GetSchemas() = 0;
  virtual std::string GetDefaultSchema() = 0;
  virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
  virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
  // Field name = database type text ("nvarchar(255)", "integer", "numeric(10,2)").
  virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) = 0;
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) = 0;
  virtual std::vector<std::string> GetUniqueIndexFields(const std::string& schema, const std::string& table);
  virtual std::string GetDropTableSql(const std::string& schema, const std::string& table) const;

  // The connection (not owned); the helper is made for its provider.
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return connection_; }
  TDBHelper& Helper() const;
  std::string GetProviderName() const;
  std::string GetDatabase() const;
  // False for "access", "sqlite" and "dbf".
  bool SupportsSchema() const;
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  std::string GetSelectSql(const std::string& schema, const std::string& table) const;
  std::string GetCountSql(const std::string& schema, const std::string& table) const;
  // The field names of a table, read from an empty result; never raises (a failure
  // gives no names).
  std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
  bool UseQueryRecCount(const std::string& sql) const;

 protected:
  TUniConnection& Conn() const;

 private:
  TUniConnection* connection_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
};

// Reads the catalogue of the connection's database.
class TUniDBDictionary : public TDBDictionary {
 public:
  void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) override;
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
  TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
};

// The pieces of a declared column type the catalogue reports: DATA_TYPE (lower
// case, without size), DATA_LENGTH / DATA_PRECISION (the first number in
// parentheses) and DATA_SCALE (the second).
struct TDeclaredType {
  std::string DataType;
  std::string Length;
  std::string Scale;
};
TDeclaredType SplitDeclaredType(const std::string& declared);

}  // namespace tabulon
