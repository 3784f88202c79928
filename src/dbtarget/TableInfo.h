// TTableInfo: one table's definition as ordered lists — what the dictionary reads
// from a database, the create-table dialog fills and the table creator turns into
// SQL. TFieldInfo: one field's attributes while a statement is built.
//
// The attribute lists are name=value lists keyed by field (or index) name; a name
// that contains "=" cannot be a key of such a list, so the table creator refuses it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/NameValueList.h"

namespace tabulon {

class TTableInfo {
 public:
  TTableInfo() = default;
  TTableInfo(std::string schema, std::string tableName)
      : Schema(std::move(schema)), TableName(std::move(tableName)) {}

  std::string Schema;
  std::string TableName;
  std::vector<std::string> FieldNames;  // in table order
  TNameValueList FieldTypes;            // field = database type text
  TNameValueList NotNulls;              // field = boolean text
  TNameValueList PrimaryKeys;           // field = "-1" or the key position
  TNameValueList AutoIncrements;        // field = boolean text
  TNameValueList DefaultValues;         // field = default value text
  TNameValueList Indexes;               // index = its columns joined by ","
  TNameValueList IndexKinds;            // index = "UNIQUE" or "NON_UNIQUE"

  // Reads a boolean attribute: any text that converts to a boolean ("-1", "2",
  // "True"); anything else, or no entry, is false.
  static bool IsTrue(const TNameValueList& list, std::string_view name);

  // Appends a field with its attributes (convenience for designers and tests).
  void AddField(const std::string& name, const std::string& type, bool notNull = false, bool primaryKey = false,
                bool autoIncrement = false, const std::string& defaultValue = "");
  void AddIndex(const std::string& name, const std::string& columns, bool unique);
};

class TFieldInfo {
 public:
  std::string Name;
  std::string DataType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;

  void Clear() { *this = TFieldInfo(); }
};

}  // namespace tabulon
