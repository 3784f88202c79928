// TConvertRowsSelectOptions: which window of rows a session converts.
#pragma once

#include <cstdint>
#include <string>

#include "core/DataConvertModel.h"

namespace tabulon {

class TConvertRowsSelectOptions : public TDataConvertModel {
 public:
  std::string LoadRowsType;  // "All" or "Part"
  int64_t LoadRows = 0;      // rows to convert in "Part" mode (0 converts none)
  int64_t SkipRows = 0;      // rows skipped before the window, in "Part" mode only

  // True only for "part" in any case.
  bool IsPart() const;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string Describe() const override;
};

}  // namespace tabulon
