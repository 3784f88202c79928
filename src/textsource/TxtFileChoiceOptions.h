// TTxtFileChoiceOptions: the file chosen on the file page of a one-file session.
#pragma once

#include <string>

#include "core/DataConvertModel.h"

namespace tabulon {

class TTxtFileChoiceOptions : public TDataConvertModel {
 public:
  std::string FileName;

  // Writes "SourceFile".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Reads "SourceFile", else "DataFile".
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

}  // namespace tabulon
