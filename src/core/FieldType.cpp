/*
 * Names and groups the field types, and derives a column's field type from its declared SQL type.
 * kNames is indexed by the enumeration's value, so lookups in both directions use one table. The
 * group predicates are fixed lists of members. FieldTypeOfDeclaredType tries an exact list of type
 * names and then substring rules.
 */
#include "core/FieldType.h"

#include "platform/Utf8.h"

namespace tabulon {

namespace {

// Entry i must be the name of the member with value i. Inserting a member into the enumeration
// without inserting its name here shifts every later name.
constexpr const char* kNames[kFieldTypeCount] = {
    "ftUnknown",     "ftString",       "ftSmallint",   "ftInteger",       "ftWord",        "ftBoolean",
    "ftFloat",       "ftCurrency",     "ftBCD",        "ftDate",          "ftTime",        "ftDateTime",
    "ftBytes",       "ftVarBytes",     "ftAutoInc",    "ftBlob",          "ftMemo",        "ftGraphic",
    "ftFmtMemo",     "ftParadoxOle",   "ftDBaseOle",   "ftTypedBinary",   "ftCursor",      "ftFixedChar",
    "ftWideString",  "ftLargeint",     "ftADT",        "ftArray",         "ftReference",   "ftDataSet",
    "ftOraBlob",     "ftOraClob",      "ftVariant",    "ftInterface",     "ftIDispatch",   "ftGuid",
    "ftTimeStamp",   "ftFMTBcd",       "ftFixedWideChar", "ftWideMemo",   "ftOraTimeStamp", "ftOraInterval",
    "ftLongWord",    "ftShortint",     "ftByte",       "ftExtended",      "ftConnection",  "ftParams",
    "ftStream",      "ftTimeStampOffset", "ftObject",  "ftSingle",
};

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string FieldTypeName(TFieldType type) {
  int i = static_cast<int>(type);
  // A negative or too-large value, such as one made by a cast, gives an empty name instead of
  // reading past the table.
  return (i >= 0 && i < kFieldTypeCount) ? kNames[i] : std::string();
}

// The search is linear and case-sensitive, so "ftstring" gives nullopt.
std::optional<TFieldType> FieldTypeFromName(std::string_view name) {
  for (int i = 0; i < kFieldTypeCount; ++i)
    if (name == kNames[i]) return static_cast<TFieldType>(i);
  return std::nullopt;
}

bool IsDateFieldType(TFieldType t) {
  return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

bool IsNumberFieldType(TFieldType t) {
  switch (t) {
    // ftBoolean, ftFMTBcd, ftLongWord, ftByte, ftExtended and ftSingle fall to the default and
    // answer false.
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency:
    case ftBCD: case ftAutoInc: case ftLargeint: case ftShortint:
      return true;
    default:
      return false;
  }
}

bool IsIntegerBindType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc; }

// ftLargeint belongs to this group and not to IsIntegerBindType.
bool IsFloatBindType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftLargeint; }

bool IsBinaryLobType(TFieldType t) { return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob; }

bool IsMemoFieldType(TFieldType t) { return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo; }

bool IsLobFieldType(TFieldType t) { return IsBinaryLobType(t) || IsMemoFieldType(t); }

TFieldType FieldTypeOfDeclaredType(std::string_view declared) {
  std::string t = AsciiUpper(Trim(declared));
  // Upper-casing makes the match case-insensitive: "nvarchar(255)" becomes "NVARCHAR(255)", its
  // base is "NVARCHAR", and the exact table gives ftWideString. A declaration of only whitespace
  // trims to empty and gives ftUnknown.
  if (t.empty()) return ftUnknown;
  // The base name: the text before any size in parentheses.
  std::string base = Trim(t.substr(0, t.find('(')));

  struct Rule {
    const char* name;
    TFieldType type;
  };
  // Exact names first: what the type maps and the table designer write.
  static const Rule exact[] = {
      {"INTEGER", ftInteger},      {"INT", ftInteger},          {"MEDIUMINT", ftInteger},
      {"SMALLINT", ftSmallint},    {"INT2", ftSmallint},        {"TINYINT", ftSmallint},
      {"BIGINT", ftLargeint},      {"INT8", ftLargeint},        {"UNSIGNED BIG INT", ftLargeint},
      {"BOOLEAN", ftBoolean},      {"BOOL", ftBoolean},         {"BIT", ftBoolean},
      {"REAL", ftFloat},           {"FLOAT", ftFloat},          {"DOUBLE", ftFloat},
      {"DOUBLE PRECISION", ftFloat}, {"NUMERIC", ftFloat},      {"DECIMAL", ftFloat},
      {"NUMBER", ftFloat},         {"MONEY", ftCurrency},       {"CURRENCY", ftCurrency},
      {"DATE", ftDate},            {"TIME", ftTime},            {"DATETIME", ftDateTime},
      {"TIMESTAMP", ftTimeStamp},  {"VARCHAR", ftString},       {"CHAR", ftString},
      {"CHARACTER", ftString},     {"VARCHAR2", ftString},      {"STRING", ftString},
      {"NVARCHAR", ftWideString},  {"NCHAR", ftWideString},     {"NVARCHAR2", ftWideString},
      {"VARGRAPHIC", ftWideString}, {"NATIVE CHARACTER", ftWideString}, {"VARYING CHARACTER", ftString},
      {"TEXT", ftMemo},            {"CLOB", ftMemo},            {"MEMO", ftMemo},
      {"LONGTEXT", ftMemo},        {"MEDIUMTEXT", ftMemo},      {"NTEXT", ftWideMemo},
      {"NCLOB", ftWideMemo},       {"BLOB", ftBlob},            {"LONGBLOB", ftBlob},
      {"BINARY", ftBytes},         {"VARBINARY", ftVarBytes},   {"GUID", ftGuid},
      {"UNIQUEIDENTIFIER", ftGuid},
  };
  // Only the base is compared, so "DECIMAL(10,2)" matches "DECIMAL" and gives ftFloat. "UNSIGNED
  // INTEGER" is not listed and falls through to the substring rules.
  for (const auto& r : exact)
    if (base == r.name) return r.type;

  // SQLite's affinity rules, in its own order.
  if (Has(base, "INT")) return ftInteger;
  // Reached only when INT is absent; "UNSIGNED INTEGER" and "FLOATING POINT" both already returned
  // ftInteger above. A base containing CHAR gives ftString even if it also contains TEXT, while
  // "TINYTEXT" gives ftMemo.
  if (Has(base, "CHAR") || Has(base, "CLOB") || Has(base, "TEXT")) return Has(base, "CHAR") ? ftString : ftMemo;
  if (Has(base, "BLOB")) return ftBlob;
  // The prefixes "FLOA" and "DOUB" catch names such as "FLOAT8" or "DOUBLE UNSIGNED" that the
  // exact table misses.
  if (Has(base, "REAL") || Has(base, "FLOA") || Has(base, "DOUB")) return ftFloat;
  // Numeric affinity of an unknown name: the values may be anything, so text.
  return ftString;
}

}  // namespace tabulon
