/*
 * Reads a table's definition from a database dictionary and rewrites it for another database kind.
 * Map renames the definition to the target schema and table; Convert then runs four passes in
 * order over the same TTableInfo: source defaults are simplified and adjusted, types are converted
 * through typeMap_, defaults are adjusted for the converted types, and single-column indexes the
 * target cannot index are removed. Convert stores the kinds in members the later passes read, so
 * the passes run only through it.
 */
#include "dbtarget/TableInfoMapper.h"

#include <cstdlib>

#include "core/AppGlobals.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBObjectFactory.h"
#include "log/Log.h"
#include "platform/Utf8.h"
#include "textsource/StringUtil.h"

namespace tabulon {

namespace {

bool Has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

void LogChange(const char* step, const std::string& before, const std::string& after) {
  // Only real changes are logged, at debug level.
  if (before != after) TLog::Global().Debug(std::string("TTableInfoMapper.") + step + ": " + before + " => " + after);
}

// Sets field's default and logs the change.
void SetDefault(TTableInfo& info, const std::string& field, const std::string& value, const char* step) {
  std::string old = info.DefaultValues.Value(field);
  LogChange(step, old, value);
  info.DefaultValues.Put(field, value);
}

}  // namespace

TTableInfoMapper::TTableInfoMapper() = default;
TTableInfoMapper::~TTableInfoMapper() = default;

// Strips database syntax around a default; "()" is left alone, so calls such as now() are kept
// whole.
std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& value) {
  std::string v = value;
  if (Has(v, "(") && Has(v, ")") && !Has(v, "()")) {
    v = TextBetween(v, "(", ")");
    if (Has(v, "(")) v = TextAfter(v, "(");
  }
  // A cast with "seq" in it gives no default, since a sequence cannot be carried over; any other
  // cast keeps the text before "::".
  if (Has(v, "::")) v = Has(v, "seq") ? std::string() : TextBefore(v, "::");
  // "N'abc'" becomes "'abc'" here and "abc" on the next line.
  if (Has(v, "N'")) v = v.substr(v.find('N') + 1);
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
  if (v != value) TLog::Global().Debug("TTableInfoMapper.SimplifyDefaultValue: " + value + " => " + v);
  return v;
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string& sourceKind, const std::string& sourceSchema,
                                                  const std::string& targetTable, const std::string& targetSchema,
                                                  const std::string& targetKind, const std::string& sourceTable) {
  // The source factory is preferred; the destination one is used when there is none.
  TDBObjectFactory* factory = SourceDBObjectFactory() ? SourceDBObjectFactory() : DestDBObjectFactory();
  if (!factory) throw EError("TTableInfoMapper.Map: no database to read " + sourceTable + " from");
  return Map(factory->Dictionary(), sourceKind, sourceSchema, targetTable, targetSchema, targetKind, sourceTable);
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(TDBDictionary& dictionary, const std::string& sourceKind,
                                                  const std::string& sourceSchema, const std::string& targetTable,
                                                  const std::string& targetSchema, const std::string& targetKind,
                                                  const std::string& sourceTable) {
  TLog::Global().Debug("TTableInfoMapper.Map: " + sourceKind + " " + sourceSchema + "." + sourceTable + " to " +
                       targetKind + " " + targetSchema + "." + targetTable);
  std::unique_ptr<TTableInfo> info = dictionary.GetTableInfo(sourceSchema, sourceTable);
  // The definition keeps the source's fields and attributes but takes the target's names.
  info->Schema = targetSchema;
  info->TableName = targetTable;
  Convert(*info, sourceKind, targetKind);
  return info;
}

void TTableInfoMapper::Convert(TTableInfo& info, const std::string& sourceKind, const std::string& targetKind) {
  sourceKind_ = sourceKind;
  targetKind_ = targetKind;
  // The passes compare lower-case normalized kinds; the raw kinds go to the type map.
  source_ = AsciiLower(NormalizeDBType(sourceKind));
  target_ = AsciiLower(NormalizeDBType(targetKind));
  SourceDefaults(info);
  TargetTypes(info);
  TargetDefaults(info);
  TargetIndexes(info);
}

void TTableInfoMapper::SourceDefaults(TTableInfo& info) const {
  const char* step = "ConvertDefaultValuesBySourceDBType";
  for (const auto& f : info.FieldNames) {
    // Every default is simplified, even when both kinds are the same.
    std::string value = SimplifyDefaultValue(info.DefaultValues.Value(f));
    info.DefaultValues.Put(f, value);
    if (source_ == target_ || value.empty()) continue;
    std::string type = AsciiLower(info.FieldTypes.Value(f));
    // Any "t" gives "1": "true" or "t" give "1", "false" gives "0".
    if (source_ == "sqlite" && Has(type, "bool")) {
      SetDefault(info, f, Has(AsciiLower(value), "t") ? "1" : "0", step);
    } else if (source_ == "postgres" && Has(type, "int") && Has(value, "seq")) {
      SetDefault(info, f, "", step);
    } else if (source_ == "mysql" && type == "bit") {
      // "b'1'" gives "1"; a value without "1" gives "0".
      SetDefault(info, f, Has(value, "1") ? "1" : "0", step);
    } else if (source_ == "mysql" && Has(type, "int") && value.size() >= 2 && value.front() == '"' &&
               value.back() == '"') {
      SetDefault(info, f, value.substr(1, value.size() - 2), step);
    }
  }
}

void TTableInfoMapper::TargetTypes(TTableInfo& info) {
  TDBFieldTypeMap& map = typeMap_;
  map.SetSourceKind(sourceKind_);
  map.SetDestKind(targetKind_);
  info.FieldTypes = map.ConvertTypes(info.FieldTypes);
  // Kind-specific adjustments apply only between different kinds.
  if (source_ == target_) return;
  for (size_t i = 0; i < info.FieldTypes.Count(); ++i) {
    std::string name = info.FieldTypes.Name(i);
    std::string type = info.FieldTypes.ValueFromIndex(i);
    std::string lower = AsciiLower(type);
    // "decimal(38,10)" has precision 38, at least 32, so it becomes double.
    if (target_ == "db2" && Has(lower, "decimal(") &&
        std::atoi(TextBefore(TextAfter(lower, "decimal("), ",").c_str()) >= 32)
      info.FieldTypes.Put(name, "double");
    else if (TTableInfo::IsTrue(info.AutoIncrements, name) && lower == "numeric(18,0)")
      info.FieldTypes.Put(name, "bigint");
  }
}

void TTableInfoMapper::TargetDefaults(TTableInfo& info) const {
  if (source_ == target_) return;
  const char* step = "ConvertDefaultValuesByDestDBType";
  // Counted first, as the MySQL rule below clears timestamp defaults only when a table has more
  // than one.
  int timestamps = 0;
  for (const auto& f : info.FieldNames)
    if (AsciiLower(info.FieldTypes.Value(f)) == "timestamp") ++timestamps;
  for (const auto& f : info.FieldNames) {
    std::string value = info.DefaultValues.Value(f);
    if (value.empty()) continue;
    std::string type = AsciiLower(info.FieldTypes.Value(f));
    // Branches are tried in order and the first match wins, so a MySQL text column with default
    // "null" is cleared by this branch.
    if (target_ == "mysql" && (Has(type, "text") || type == "datetime")) {
      SetDefault(info, f, "", step);
    } else if (target_ == "mssql" && TTableInfo::IsTrue(info.PrimaryKeys, f)) {
      SetDefault(info, f, "", step);
    } else if (SameText(value, "null")) {
      // "null" becomes "0" for integer types and empty otherwise.
      SetDefault(info, f, Has(type, "int") ? "0" : "", step);
    } else if (target_ == "mysql" && timestamps > 1 && type == "timestamp") {
      SetDefault(info, f, "", step);
    }
  }
}

void TTableInfoMapper::TargetIndexes(TTableInfo& info) const {
  auto cannotIndex = [&](const std::string& type) {
    std::string t = AsciiLower(type);
    if (target_ == "db2") {
      // A varchar whose SizeOf is 1023 or more counts as unindexable.
      bool longVarchar = Has(t, "varchar") && TDBFieldTypeMap::SizeOf(t) >= 1023;
      return longVarchar || t == "blob" || t == "clob" || t == "dbclob" || t == "long varchar" ||
             t == "long vargraphic";
    }
    if (target_ == "oracle") return t == "blob" || t == "clob" || t == "nclob";
    if (target_ == "mssql") return Has(t, "(max)");
    if (target_ == "mysql") return Has(t, "blob") || Has(t, "text");
    return false;
  };
  // Walks backwards so Delete does not shift indexes not yet visited.
  for (size_t i = info.Indexes.Count(); i-- > 0;) {
    std::string name = info.Indexes.Name(i);
    std::string cols = Trim(info.Indexes.ValueFromIndex(i));
    // Only single-column indexes on an unindexable type are removed; a multi-column one is kept.
    if (cols.find(',') != std::string::npos || !cannotIndex(info.FieldTypes.Value(cols))) continue;
    info.Indexes.Delete(i);
    int k = info.IndexKinds.IndexOfName(name);
    if (k >= 0) info.IndexKinds.Delete(static_cast<size_t>(k));
    // The column's primary-key entry is set to "0".
    info.PrimaryKeys.Put(cols, "0");
  }
  for (const auto& f : info.FieldNames)
    if (TTableInfo::IsTrue(info.AutoIncrements, f)) info.PrimaryKeys.Put(f, "-1");
}

}  // namespace tabulon
