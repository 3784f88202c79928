/*
 * Keeps the row window's three keys in one section of an ini file, compares them field by field
 * and prints them for the debug log. IsPart is what turns the type text into the part-or-all
 * choice.
 */
#include "session/ConvertRowsSelectOptions.h"

#include "platform/MyIniFile.h"
#include "platform/Utf8.h"

namespace tabulon {

// Case-insensitive: "Part", "PART" and "part" all select the window. An empty type, which is what
// loading gives when the key is missing, is not part.
bool TConvertRowsSelectOptions::IsPart() const { return SameText(LoadRowsType, "part"); }

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(section, "LoadRows", LoadRows);
  ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
  LoadRows = ini.ReadInteger(section, "LoadRows", 0);
  // Missing counts load as 0; in part mode a LoadRows of 0 converts no rows.
  SkipRows = ini.ReadInteger(section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  // LoadRowsType is compared exactly here, so "Part" and "part" count as different although IsPart
  // treats them alike.
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

std::string TConvertRowsSelectOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\nLoadRowsType: " + LoadRowsType +
         ", LoadRows: " + std::to_string(LoadRows) + ", SkipRows: " + std::to_string(SkipRows);
}

}  // namespace tabulon
