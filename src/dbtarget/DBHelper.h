// TDBHelper: the SQL dialect of a database kind — quoting names and literals,
// parameter expressions, limits, upserts, transaction and commit settings. One
// subclass per kind (SqliteDBHelper.h), created by role name "DBHelper".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/FieldType.h"
#include "core/RttiUtil.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TUniConnection;

class TDBHelper : public TObject {
 public:
  // A name as an identifier of the kind's SQL (base: unchanged).
  virtual std::string QuoteName(const std::string& name) const { return name; }
  // A text for inside a single-quoted literal: every "'" doubled.
  virtual std::string EscapeString(const std::string& text) const;
  virtual bool UseTransaction() const { return true; }
  virtual int GetCommitCount() const { return 1000; }
  virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                   const std::vector<std::string>& valueTexts,
                                   const std::vector<std::string>& fieldNames, const std::string& keyField) const = 0;
  virtual std::string GetParamExpression(const std::string& paramName, const std::string& dbType) const;
  virtual std::string GetLobParamExpression(const std::string& paramName, const std::string& dbType) const;
  virtual std::string GetDateNullText() const { return std::string(); }
  virtual bool NeedStringToDateFunction() const = 0;
  // Fails with "Class: " + class name + " Should implement GetStringToDateFunction"
  // when the kind needs a function but does not give one; else empty.
  virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
  // A statement that proves a connection alive; empty when the state suffices.
  virtual std::string GetTestSql() const { return std::string(); }
  virtual std::string GetLimitSql(const std::string& sql, int /*count*/) const { return sql; }
  virtual std::string QuoteSchemaName(const std::string& name) const { return QuoteName(name); }
  virtual std::string QuoteFieldName(const std::string& name) const { return QuoteName(name); }
  virtual std::string GetBlobTypeName() const { return "BLOB"; }
  virtual std::string GetClobTypeName() const { return "CLOB"; }
  virtual bool UseQueryRecCount(TUniConnection* connection, const std::string& sql) const;
  // Adjusts proposed field types for the kind (base: nothing).
  virtual void AdjustFieldTypes(TNameValueList& fieldTypes) const;

  // QuoteName(Trim(table)), preceded by QuoteName(Trim(schema)) + "." when the
  // trimmed schema is not empty.
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  // The quoted names joined by "," with no blanks.
  std::string QuoteNameList(const std::vector<std::string>& names) const;
};

}  // namespace tabulon
