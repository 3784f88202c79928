// TConvertTypeOptions: what kind of conversion a session is: its type name, its
// source and target item types, and where a one-file source lives.
#pragma once

#include <memory>
#include <string>

#include "core/DataConvertModel.h"

namespace tabulon {

class TConvertTypeOptions : public TDataConvertModel {
 public:
  std::string ConvertType;      // "TxtToTable", "TxtSetToTable"
  std::string SourceType;       // "Txt", "TxtSet"
  std::string DestType;         // "Table"
  std::string SourceStoreType;  // "" (a local file) or "Url"

  // ConvertType = name; SourceType and DestType its text before and after the first "To".
  static std::unique_ptr<TConvertTypeOptions> CreateFromConvertType(const std::string& name);
  // The record read from the file's detected section, or null when the file has no
  // such section or its SourceType or DestType is empty.
  static std::unique_ptr<TConvertTypeOptions> LoadFromSessionFile(const std::string& fileName);
  void ReadSourceStoreType(const std::string& fileName);
  // A copy; an empty SourceType or DestType is filled from ConvertType.
  std::unique_ptr<TConvertTypeOptions> Clone() const;

  bool Is1To1() const;
  bool IsNTo1() const;
  bool IsNToN() const;
  // "TxtSet" -> "Txt"; a type without "Set" is its own item type.
  static std::string ItemTypeOf(const std::string& type);
  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
  std::string DescribeType() const;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string Describe() const override;
};

}  // namespace tabulon
