/*
 * Keeps the registries a conversion product fills at start: session file extensions mapped to
 * conversion types, per-type session file settings, and class names for each source and target
 * kind under a role name. BuildRegistries calls the virtual Register hooks a product overrides,
 * and those feed the Register* methods here. Afterwards the Get* lookups turn a kind and role into
 * a class name, raising EError when either is missing. The static helpers classify kinds and build
 * names without reading the registries.
 */
#include "app/ConvertSessionObjectFactory.h"

#include "platform/Errors.h"
#include "platform/FileUtil.h"

namespace tabulon {

// Must run before any lookup below, since the lookups read only what these hooks registered.
void TConvertSessionObjectFactory::BuildRegistries() {
  RegisterFileExtensions();
  RegisterSessionFileSettings();
  RegisterForms();
  RegisterTypeClasses();
}

// Compares ExtractFileExt's result exactly, case included, with each registered extension, so a
// name without an extension is never a session file.
bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  std::string ext = ExtractFileExt(fileName);
  if (ext.empty()) return false;
  for (size_t i = 0; i < extensions_.Count(); ++i)
    if (extensions_.Name(i) == ext) return true;
  return false;
}

void TConvertSessionObjectFactory::RegisterFileExtension(std::string_view ext, std::string_view convertType) {
  extensions_.Put(ext, convertType);
}

void TConvertSessionObjectFactory::RegisterSessionFileSetting(std::string_view convertType,
                                                              const TSessionFileSetting& setting) {
  // Registering the same conversion type twice replaces the earlier setting.
  settings_[std::string(convertType)] = setting;
}

void TConvertSessionObjectFactory::RegisterSourceClass(std::string_view kind, std::string_view role,
                                                       std::string_view name) {
  // Groups classes by role first and by kind within the role, so one role holds the class name for
  // every source kind.
  sourceRoles_[std::string(role)].Put(kind, name);
}

void TConvertSessionObjectFactory::RegisterDestClass(std::string_view kind, std::string_view role,
                                                     std::string_view name) {
  destRoles_[std::string(role)].Put(kind, name);
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(std::string_view kind, std::string_view role) const {
  auto it = sourceRoles_.find(role);
  std::string which = std::string(kind) + "/" + std::string(role);
  if (it == sourceRoles_.end())
    throw EError("TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " +
                 which);
  // Csv and Tsv sources share the Txt entries: kind "Csv" with role "SourceOptions" finds
  // "TxtSourceOptions", while the error text still names Csv/SourceOptions.
  std::string_view lookup = (kind == "Csv" || kind == "Tsv") ? std::string_view("Txt") : kind;
  std::string name = it->second.Value(lookup);
  // An empty name is an error, so callers never receive an empty class name.
  if (name.empty())
    throw EError("TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: " + which);
  return name;
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(std::string_view kind, std::string_view role) const {
  auto it = destRoles_.find(role);
  std::string which = std::string(kind) + "/" + std::string(role);
  if (it == destRoles_.end())
    throw EError("TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: " + which);
  // Unlike the source lookup, no kind is mapped here, so a target kind must be registered under
  // its own name.
  std::string name = it->second.Value(kind);
  if (name.empty())
    throw EError("TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: " + which);
  return name;
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(std::string_view convertType) const {
  auto it = settings_.find(convertType);
  // An unregistered conversion type yields a default-constructed setting rather than an error.
  return it == settings_.end() ? TSessionFileSetting{} : it->second;
}

std::string TConvertSessionObjectFactory::ConvertTypeOfExt(std::string_view ext) const {
  return extensions_.Value(ext);
}

// Checks a fixed list only; a kind registered in the registries is not a file type unless it is
// listed here.
bool TConvertSessionObjectFactory::IsFileType(std::string_view kind) {
  for (const char* k : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json"})
    if (kind == k) return true;
  return false;
}

// Any other source type, an empty one included, counts its items as "files".
std::string TConvertSessionObjectFactory::ItemWord(std::string_view sourceType) {
  if (sourceType == "TableSet") return "tables";
  if (sourceType == "MongoCollectionSet") return "collections";
  return "files";
}

// "TableDestOptions" gives "UTableDestOptions.TTableDestOptions".
std::string TConvertSessionObjectFactory::QualifiedClassName(std::string_view baseName) {
  return "U" + std::string(baseName) + ".T" + std::string(baseName);
}

}  // namespace tabulon
