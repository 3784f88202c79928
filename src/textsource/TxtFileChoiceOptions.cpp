/*
 * Saves the chosen file name under "SourceFile"; loading falls back to the older "DataFile" key
 * only when "SourceFile" is empty or missing.
 */
#include "textsource/TxtFileChoiceOptions.h"

#include "platform/MyIniFile.h"

namespace tabulon {

void TTxtFileChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile(fileName).WriteString(section, "SourceFile", FileName);
}

void TTxtFileChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  FileName = ini.ReadString(section, "SourceFile", "");
  if (FileName.empty()) FileName = ini.ReadString(section, "DataFile", "");
}

bool TTxtFileChoiceOptions::SameAs(const TDataConvertModel& other) const {
  // Equal only when the other model is of this type and the names match exactly.
  auto* o = dynamic_cast<const TTxtFileChoiceOptions*>(&other);
  return o && FileName == o->FileName;
}

}  // namespace tabulon
