/*
 * Maps a field type name to a column type of one target database kind. The constructor fills one
 * name-value table per kind from kRows, SetDestKind selects a table, and MapFieldType looks the
 * name up there. While selected_ is below zero, MapFieldType answers empty.
 */
#include "dbtarget/EnumFieldTypeMap.h"

#include "core/DBTypeUtil.h"
#include "platform/Utf8.h"
#include "settings/DBImportSettings.h"

namespace tabulon {

namespace {

// key, then the kinds in kTypeMapKinds order; "" = no entry.
const char* const kRows[][9] = {
    {"integer", "integer", "int", "number", "bigint", "integer", "integer", "integer", "integer"},
    {"largeint", "number", "bigint", "number", "bigint", "bigint", "bigint", "bigint", "numeric"},
    {"bytes", "longbinary", "binary", "blob", "binary", "graphic(127)", "bit(127)", "string", "varchar(254)"},
    {"boolean", "yesno", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"},
    {"string", "text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)",
     "varchar(255)", "varchar(254)"},
    {"datetime", "datetime", "datetime", "date", "datetime", "date", "timestamp", "datetime", "datetime"},
    {"date", "date", "datetime", "date", "date", "date", "date", "date", "date"},
    {"time", "time", "datetime", "date", "time", "time", "time", "time", "datetime"},
    {"float", "number", "float", "number", "float", "double", "numeric", "double", "float"},
    {"blob", "longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"},
    {"widestring", "text(255)", "nvarchar(255)", "nvarchar2(255)", "varchar(255)", "vargraphic(255)", "varchar(255)",
     "vargraphic(255)", "varchar(254)"},
    {"memo", "memo", "varchar(MAX)", "clob", "longtext", "blob", "text", "text", "memo"},
    {"unknown", "text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)",
     "varchar(255)", "varchar(254)"},
    {"timestamp", "timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "timestamp",
     "datetime"},
    {"guid", "", "uniqueidentifier", "", "", "", "", "", ""},
};

std::string RemoveAll(std::string text, std::string_view part) {
  // Searches again from the start after each erase, so a removal that joins a new match removes
  // that too: "fftt" becomes "ft", then "".
  for (size_t p; (p = text.find(part)) != std::string::npos;) text.erase(p, part.size());
  return text;
}

}  // namespace

int TypeMapKindIndex(const std::string& kind) {
  // Compared after normalizing and lowercasing; -1 when no kind matches.
  std::string k = AsciiLower(NormalizeDBType(kind));
  for (size_t i = 0; i < kTypeMapKinds.size(); ++i)
    if (k == kTypeMapKinds[i]) return static_cast<int>(i);
  return -1;
}

TEnumFieldTypeMap::TEnumFieldTypeMap() {
  for (const auto& row : kRows)
    for (size_t k = 0; k < tables_.size(); ++k)
      if (row[k + 1][0]) tables_[k].Put(row[0], row[k + 1]);
}

void TEnumFieldTypeMap::SetDestKind(const std::string& kind) {
  destKind_ = kind;
  int i = TypeMapKindIndex(kind);
  // An unmatched kind keeps the previous selection, though destKind_ still takes the new name.
  if (i >= 0) selected_ = i;
}

std::string TEnumFieldTypeMap::MapFieldType(const std::string& typeName) const {
  if (selected_ < 0) return std::string();
  // "ftDateTime" becomes "datetime", a key of kRows.
  std::string key = RemoveAll(AsciiLower(typeName), "ft");
  // A non-empty default overrides every kind for string fields.
  if (key == "string" && !TDBImportSettings::DefaultFieldType.empty()) return TDBImportSettings::DefaultFieldType;
  const TNameValueList& table = tables_[static_cast<size_t>(selected_)];
  std::string value = table.Value(key);
  // With table 0 selected, "ftGuid" has no entry there and answers "text(255)", the unknown row's
  // value.
  return value.empty() ? table.Value("unknown") : value;
}

}  // namespace tabulon
