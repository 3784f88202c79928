// TFieldType: the field types of the data-access layer, in their fixed order
// (stored and exchanged by name, e.g. "ftString"), with the groups that decide how
// values are rendered and bound, and the type of a result column derived from the
// column's declared type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabulon {

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle,
};

inline constexpr int kFieldTypeCount = ftSingle + 1;

// "ftString" for ftString; empty for a value outside the enumeration.
std::string FieldTypeName(TFieldType type);
// The member of that name (exact spelling, as written by FieldTypeName).
std::optional<TFieldType> FieldTypeFromName(std::string_view name);

// Groups.
bool IsDateFieldType(TFieldType t);     // ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset
bool IsNumberFieldType(TFieldType t);   // ftSmallint … ftShortint (see the .cpp)
bool IsIntegerBindType(TFieldType t);   // ftSmallint, ftInteger, ftWord, ftAutoInc
bool IsFloatBindType(TFieldType t);     // ftFloat, ftCurrency, ftBCD, ftLargeint
bool IsBinaryLobType(TFieldType t);     // ftVarBytes, ftBlob, ftGraphic, ftOraBlob
bool IsMemoFieldType(TFieldType t);     // ftMemo, ftFmtMemo, ftOraClob, ftWideMemo
bool IsLobFieldType(TFieldType t);      // the two rows above

// The field type a result column reports for its declared type ("NVARCHAR(255)",
// "INTEGER", "DATETIME"…). Known type names are matched first; any other name
// falls back on SQLite's affinity rules. An empty declaration (an expression)
// gives ftUnknown; callers then look at the stored value (FieldTypeOfStorage).
TFieldType FieldTypeOfDeclaredType(std::string_view declared);

}  // namespace tabulon
