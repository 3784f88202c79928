/*
 * Builds, copies, stores and classifies the record naming a session's conversion type. The source
 * and target types are split from the type name at its first "To", and a type whose name contains
 * "Set" counts as a set, which drives the 1-to-1, N-to-1 and N-to-N tests. The four texts are read
 * and written as keys of one ini section.
 */
#include "session/ConvertTypeOptions.h"

#include "platform/MyIniFile.h"
#include "session/SessionFiles.h"

namespace tabulon {

namespace {
// Splits at the first "To": "TxtSetToTable" gives "TxtSet" and "Table"; a name without "To" leaves
// both parts empty.
void SplitAtTo(const std::string& name, std::string& source, std::string& dest) {
  size_t to = name.find("To");
  if (to == std::string::npos) {
    source.clear();
    dest.clear();
    return;
  }
  source = name.substr(0, to);
  dest = name.substr(to + 2);
}
bool HasSet(const std::string& type) { return type.find("Set") != std::string::npos; }
}  // namespace

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromConvertType(const std::string& name) {
  auto o = std::make_unique<TConvertTypeOptions>();
  o->ConvertType = name;
  SplitAtTo(name, o->SourceType, o->DestType);
  return o;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::LoadFromSessionFile(const std::string& fileName) {
  std::string section = DetectSectionName(fileName);
  // Without a detected section there is nothing to read, and the answer is null.
  if (section.empty()) return nullptr;
  auto o = std::make_unique<TConvertTypeOptions>();
  o->LoadFromFile(fileName, section);
  if (o->SourceType.empty() || o->DestType.empty()) return nullptr;
  return o;
}

void TConvertTypeOptions::ReadSourceStoreType(const std::string& fileName) {
  std::string section = DetectSectionName(fileName);
  // Empty when the file has no detected section; the file is read twice, once to find the section
  // and once for the key.
  SourceStoreType = section.empty() ? std::string() : TMyIniFile(fileName).ReadString(section, "SourceStoreType", "");
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const {
  auto o = std::make_unique<TConvertTypeOptions>(*this);
  // Only empty parts are filled: a record with ConvertType "TxtSetToTable" and an empty SourceType
  // gets SourceType "TxtSet" and keeps its DestType.
  if (o->SourceType.empty() || o->DestType.empty()) {
    std::string s, d;
    SplitAtTo(ConvertType, s, d);
    if (o->SourceType.empty()) o->SourceType = s;
    if (o->DestType.empty()) o->DestType = d;
  }
  return o;
}

// A source without "Set" and a target with it fits none of the three shapes, so all three answer
// false.
bool TConvertTypeOptions::Is1To1() const { return !HasSet(SourceType) && !HasSet(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return HasSet(SourceType) && !HasSet(DestType); }
bool TConvertTypeOptions::IsNToN() const { return HasSet(SourceType) && HasSet(DestType); }

std::string TConvertTypeOptions::ItemTypeOf(const std::string& type) {
  size_t set = type.find("Set");
  return set == std::string::npos ? type : type.substr(0, set);
}

std::string TConvertTypeOptions::DescribeType() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "ConvertType", ConvertType);
  ini.WriteString(section, "SourceType", SourceType);
  ini.WriteString(section, "DestType", DestType);
  ini.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ConvertType = ini.ReadString(section, "ConvertType", "");
  SourceType = ini.ReadString(section, "SourceType", "");
  DestType = ini.ReadString(section, "DestType", "");
  SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
}

bool TConvertTypeOptions::SameAs(const TDataConvertModel& other) const {
  // A model that is not a TConvertTypeOptions never matches.
  auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
         SourceStoreType == o->SourceStoreType;
}

std::string TConvertTypeOptions::Describe() const { return TDataConvertModel::Describe() + "\r\n" + DescribeType(); }

}  // namespace tabulon
