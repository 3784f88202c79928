// TTableInfoMapper: the structure of a database table converted for a target kind
// — defaults simplified and made valid for the target, types converted
// (TDBFieldTypeMap), indexes the target cannot build dropped — as the proposal of
// the create-table dialog when the source is a database table.
#pragma once

#include <memory>
#include <string>

#include "dbtarget/DBFieldTypeMap.h"
#include "dbtarget/TableInfo.h"

namespace tabulon {

class TDBDictionary;

class TTableInfoMapper {
 public:
  TTableInfoMapper();
  ~TTableInfoMapper();

  // Reads the source table with the current database factory's dictionary (the
  // source factory, else the target one) and converts it; the caller owns the
  // result. Fails when there is no factory.
  std::unique_ptr<TTableInfo> Map(const std::string& sourceKind, const std::string& sourceSchema,
                                  const std::string& targetTable, const std::string& targetSchema,
                                  const std::string& targetKind, const std::string& sourceTable);
  // The same with the dictionary to read from.
  std::unique_ptr<TTableInfo> Map(TDBDictionary& dictionary, const std::string& sourceKind,
                                  const std::string& sourceSchema, const std::string& targetTable,
                                  const std::string& targetSchema, const std::string& targetKind,
                                  const std::string& sourceTable);
  // The conversion alone, on a description already read.
  void Convert(TTableInfo& info, const std::string& sourceKind, const std::string& targetKind);

  // "((0))" -> "0", "'x'" -> "x", "nextval('s'::regclass)" -> "", "N'x'" -> "x".
  static std::string SimplifyDefaultValue(const std::string& value);

 private:
  void SourceDefaults(TTableInfo& info) const;
  void TargetTypes(TTableInfo& info);
  void TargetDefaults(TTableInfo& info) const;
  void TargetIndexes(TTableInfo& info) const;

  TDBFieldTypeMap typeMap_;
  std::string sourceKind_, targetKind_;    // as given
  std::string source_, target_;            // normalised, lower case
};

}  // namespace tabulon
