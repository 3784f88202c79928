/*
 * Fills a TTableInfo's ordered field list and its name=value attribute lists, writing a flag only
 * when it is set, so a field without an entry reads as false through IsTrue.
 */
#include "dbtarget/TableInfo.h"

#include "dbtarget/LogonOption.h"

namespace tabulon {

bool TTableInfo::IsTrue(const TNameValueList& list, std::string_view name) {
  // A missing entry or unconvertible text gives the false default.
  return TextToBool(list.Value(name), false);
}

void TTableInfo::AddField(const std::string& name, const std::string& type, bool notNull, bool primaryKey,
                          bool autoIncrement, const std::string& defaultValue) {
  FieldNames.push_back(name);
  FieldTypes.Put(name, type);
  if (notNull) NotNulls.Put(name, BoolText(true));
  if (primaryKey) PrimaryKeys.Put(name, BoolText(true));
  if (autoIncrement) AutoIncrements.Put(name, BoolText(true));
  // An empty default is not stored, so it reads the same as no default.
  if (!defaultValue.empty()) DefaultValues.Put(name, defaultValue);
}

void TTableInfo::AddIndex(const std::string& name, const std::string& columns, bool unique) {
  Indexes.Put(name, columns);
  IndexKinds.Put(name, unique ? "UNIQUE" : "NON_UNIQUE");
}

}  // namespace tabulon
