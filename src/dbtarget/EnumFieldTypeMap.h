// TEnumFieldTypeMap: field types (TFieldType names) to column type texts of eight
// database kinds, used when a table is proposed from an inferred text structure.
#pragma once

#include <array>
#include <string>

#include "platform/NameValueList.h"

namespace tabulon {

// The kinds of the type maps, in the order of their tables; a kind text is
// normalised (NormalizeDBType) and lower-cased before it is looked up here.
inline constexpr std::array<const char*, 8> kTypeMapKinds = {"access", "mssql",    "oracle", "mysql",
                                                             "db2",    "postgres", "sqlite", "dbf"};
// Index of a kind text in kTypeMapKinds, or -1.
int TypeMapKindIndex(const std::string& kind);

class TEnumFieldTypeMap {
 public:
  TEnumFieldTypeMap();

  // Selects the kind's table; an unknown kind keeps the previous selection.
  void SetDestKind(const std::string& kind);
  const std::string& DestKind() const { return destKind_; }

  // The column type for a field type name ("ftString"): the key is the lower-cased
  // name without "ft". "string" answers the default field type setting when that is
  // set; a key missing from the table answers the "unknown" entry; no selected
  // table answers "".
  std::string MapFieldType(const std::string& typeName) const;

  const TNameValueList& Table(size_t kindIndex) const { return tables_.at(kindIndex); }

 private:
  std::array<TNameValueList, 8> tables_;
  int selected_ = -1;
  std::string destKind_;
};

}  // namespace tabulon
