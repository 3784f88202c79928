// TTxtParseOptions: how a text file is decoded and split: encoding, first line,
// delimiter, quote, header, multi-line records and column count.
#pragma once

#include <string>

#include "core/DataConvertModel.h"

namespace tabulon {

class TTxtReader;

class TTxtParseOptions : public TDataConvertModel {
 public:
  std::string FileName;
  std::string EncodingName = "Auto Detect";
  int64_t StartRow = 1;
  char32_t Delimiter = ',';
  char32_t QuotedBy = '"';  // 0: none
  bool Header = false;
  bool MultiLine = false;
  int ColumnCount = 0;  // 0: the data decides

  // Writes the keys (not the file name); booleans as "-1"/"0".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Reads the keys with their older fall-back keys.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Everything but the file name.
  bool SameAs(const TDataConvertModel& other) const override;
  std::string Describe() const override;
  // Sets file name, encoding, start row, multi-line, delimiter, quote, header and
  // column count on the reader; a missing or empty file fails there.
  void ConfigReader(TTxtReader& reader) const;
};

}  // namespace tabulon
