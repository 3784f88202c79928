// TTableCreateHelper: proposes the column types of a new table from an inferred
// source structure (field name = TFieldType name, e.g. "ftInteger") for a target
// kind, and carries the proposed schema and table name to the create-table dialog.
#pragma once

#include <string>

#include "platform/NameValueList.h"

namespace tabulon {

class TTableCreateHelper {
 public:
  std::string SchemaName;
  std::string TableName;

  // Field name = column type text, in the source's order (a text field gets the
  // default field type setting when one is set); the target kind's helper adjusts
  // the list when the kind has one registered.
  TNameValueList MapFieldTypes(const TNameValueList& sourceTypes, const std::string& destKind) const;
};

}  // namespace tabulon
