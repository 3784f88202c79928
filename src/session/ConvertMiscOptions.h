// TConvertMiscOptions: the row-error limit and the log file of a session.
#pragma once

#include <cstdint>
#include <string>

#include "core/DataConvertModel.h"

namespace tabulon {

class TConvertMiscOptions : public TDataConvertModel {
 public:
  // An item's run stops when its row errors exceed this; 0 or less means no limit.
  // 50 when read from a file without the key; 0 in a new record.
  int64_t ErrorsToAllow = 0;
  // Receives the run's output in interactive runs; must not be the source file.
  std::string LogFile;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string Describe() const override;
};

}  // namespace tabulon
