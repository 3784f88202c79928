/*
 * Stores the row-error limit and the log file as two keys in a given section of an ini file.
 * Loading falls back to 50 and an empty name when the keys are missing, and SameAs and Describe
 * compare and print the same two fields.
 */
#include "session/ConvertMiscOptions.h"

#include "platform/MyIniFile.h"

namespace tabulon {

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  ini.WriteString(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ErrorsToAllow = ini.ReadInteger(section, "ErrorsToAllow", 50);
  LogFile = ini.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  // A record of any other type never matches.
  return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

std::string TConvertMiscOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\nErrorsToAllow: " + std::to_string(ErrorsToAllow) +
         ", LogFile: " + LogFile;
}

}  // namespace tabulon
