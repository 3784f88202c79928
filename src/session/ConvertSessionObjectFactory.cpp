/*
 * Maps conversion types to the classes and settings that serve them. BuildRegistries fills
 * registries of session-file extensions, session-file settings and class names keyed by role and
 * kind. The New* methods turn a kind into a qualified class name and create that class by name. A
 * type's shape (one to one, many to one, many to many) decides which set and map records a session
 * gets, and NewSession gives the session its file setting. LoadSession first checks that the file
 * exists and holds session text with a usable section, and only then reads the type and builds the
 * session.
 */
#include "session/ConvertSessionObjectFactory.h"

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/MyIniFile.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"
#include "session/SessionFiles.h"

namespace tabulon {

void TConvertSessionObjectFactory::BuildRegistries() {
  RegisterFileExtensions();
  RegisterSessionFileSettings();
  RegisterForms();
  RegisterTypeClasses();
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  std::string ext = ExtractFileExt(fileName);
  // A name with no extension is never a session file; otherwise the extension must equal a
  // registered one exactly.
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
  // Registering a type again replaces its earlier setting.
  settings_[std::string(convertType)] = setting;
}

void TConvertSessionObjectFactory::RegisterSourceClass(std::string_view kind, std::string_view role,
                                                       std::string_view name) {
  // Class names are kept per role, and within a role per kind.
  sourceRoles_[std::string(role)].Put(kind, name);
}

void TConvertSessionObjectFactory::RegisterDestClass(std::string_view kind, std::string_view role,
                                                     std::string_view name) {
  destRoles_[std::string(role)].Put(kind, name);
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(std::string_view kind, std::string_view role) const {
  // A role with no table raises the first error; a kind missing from the role's table raises the
  // second, since an empty name is treated as absent.
  auto it = sourceRoles_.find(role);
  std::string which = std::string(kind) + "/" + std::string(role);
  if (it == sourceRoles_.end())
    throw EError("TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " +
                 which);
  // Csv and Tsv sources share the Txt classes. For example, kind "Csv" with role "SourceOptions"
  // looks up "Txt", while the error text still names "Csv/SourceOptions".
  std::string_view lookup = (kind == "Csv" || kind == "Tsv") ? std::string_view("Txt") : kind;
  std::string name = it->second.Value(lookup);
  if (name.empty())
    throw EError("TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: " + which);
  return name;
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(std::string_view kind, std::string_view role) const {
  auto it = destRoles_.find(role);
  std::string which = std::string(kind) + "/" + std::string(role);
  if (it == destRoles_.end())
    throw EError("TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: " + which);
  // Target kinds get no such aliasing: a "Csv" target needs its own entry.
  std::string name = it->second.Value(kind);
  if (name.empty())
    throw EError("TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: " + which);
  return name;
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(std::string_view convertType) const {
  auto it = settings_.find(convertType);
  // An unregistered type gets a default setting; CheckSessionFile then falls back to the "Load"
  // section name.
  return it == settings_.end() ? TSessionFileSetting{} : it->second;
}

std::string TConvertSessionObjectFactory::ConvertTypeOfExt(std::string_view ext) const {
  return extensions_.Value(ext);
}

bool TConvertSessionObjectFactory::IsFileType(std::string_view kind) {
  // The comparison is case-sensitive, so "txt" is not a file type.
  for (const char* k : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json"})
    if (kind == k) return true;
  return false;
}

std::string TConvertSessionObjectFactory::ItemWord(std::string_view sourceType) {
  if (sourceType == "TableSet") return "tables";
  if (sourceType == "MongoCollectionSet") return "collections";
  return "files";
}

std::string TConvertSessionObjectFactory::QualifiedClassName(std::string_view baseName) {
  // Example: base name "X" gives "UX.TX".
  return "U" + std::string(baseName) + ".T" + std::string(baseName);
}

}  // namespace tabulon

// ---- Sessions and their records -------------------------------------------

namespace tabulon {

namespace {
// Marked noreturn so the factory methods below may end with this call and no return.
[[noreturn]] void ShapeError(const char* operation, const TConvertTypeOptions& t) {
  throw EError(std::string("TConvertSessionObjectFactory.") + operation +
               " Error ConvertTypeOptions: " + t.DescribeType());
}
}  // namespace

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(std::string_view kind) {
  return TRttiUtil::CastTo<TSourceOptions>(
      TRttiUtil::CreateByName(QualifiedClassName(GetSourceTypeClass(kind, "SourceOptions"))));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(std::string_view kind) {
  return TRttiUtil::CastTo<TSourceSetChoiceOptions>(
      TRttiUtil::CreateByName(QualifiedClassName(GetSourceTypeClass(kind, "SourceSetChoiceOptions"))));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(std::string_view kind) {
  return TRttiUtil::CastTo<TDestOptions>(
      TRttiUtil::CreateByName(QualifiedClassName(GetDestTypeClass(kind, "DestOptions"))));
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& t) {
  // Both type names are required before the shape is tested.
  if (t.SourceType.empty() || t.DestType.empty()) ShapeError("NewSourceSetOptions", t);
  if (t.Is1To1()) return std::make_unique<T1ItemSourceSetOptions>(NewSourceOptions(t.SourceType));
  // Many-to-one and many-to-many sources both build the options and choice records for the item
  // kind derived from the set type, not for the set type itself.
  if (t.IsNTo1() || t.IsNToN()) {
    std::string kind = TConvertTypeOptions::ItemTypeOf(t.SourceType);
    return std::make_unique<TNItemSourceSetOptions>(kind, t.IsNTo1() ? kSetTypeNTo1 : kSetTypeNToN,
                                                    NewSourceOptions(kind), NewSourceSetChoiceOptions(kind));
  }
  ShapeError("NewSourceSetOptions", t);
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& t) {
  // One target for one or many sources; this product builds no target set of many targets.
  if (t.Is1To1() || t.IsNTo1()) return std::make_unique<T1ItemDestSetOptions>(NewDestOptions(t.DestType));
  ShapeError("NewDestSetOptions", t);
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& t) {
  if (t.Is1To1()) return std::make_unique<T1To1ItemMapOptions>();
  if (t.IsNTo1()) return std::make_unique<TNTo1ItemMapOptions>();
  ShapeError("NewItemMapOptions", t);
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(
    std::unique_ptr<TConvertTypeOptions> convertType) {
  // The setting is fetched while convertType is still owned here, before it is moved into the
  // session.
  TSessionFileSetting setting = GetSessionFileSetting(convertType->ConvertType);
  auto session = std::make_unique<TConvertSession>(std::move(convertType), *this);
  session->SetFileSetting(setting);
  return session;
}

namespace {

// Bytes no session text holds: NUL and control characters other than blanks and
// line ends.
bool LooksBinary(std::string_view bytes) {
  // Only the first 64 KiB are examined, and a single odd byte is enough. A byte 0x01 counts, while
  // tab, CR, LF and form feed do not.
  size_t odd = 0;
  for (unsigned char c : bytes.substr(0, 65536))
    if (c == 0 || (c < 32 && c != '\t' && c != '\r' && c != '\n' && c != '\f')) ++odd;
  return odd > 0;
}

}  // namespace

void TConvertSessionObjectFactory::CheckSessionFile(const std::string& fileName) const {
  std::string quoted = "The session file \"" + fileName + "\"";
  std::string kind = PathKindText(fileName);
  // An empty kind text means nothing is at the path; any other kind than "a file" is named in the
  // error.
  if (kind.empty()) throw EError(quoted + " does not exist.");
  if (kind != "a file") throw EError(quoted + " is " + kind + ", not a file.");
  // Checks run from the cheapest to the most costly: existence and kind, emptiness, section, keys,
  // and finally the source type against the conversion type.
  std::string bytes = ReadFileBytes(fileName);
  if (bytes.empty()) throw EError(quoted + " is empty.");
  std::string convertType = ConvertTypeOfExt(ExtractFileExt(fileName));
  std::string wanted = GetSessionFileSetting(convertType).SectionName;
  if (wanted.empty()) wanted = "Load";
  std::string section = DetectSectionName(fileName);
  if (section.empty()) {
    // UTF-16 text is full of NUL bytes, so a file with a UTF-16 byte order mark is reported as not
    // a session file rather than as binary.
    bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    throw EError(quoted + (!utf16 && LooksBinary(bytes) ? " holds binary data, not session text" : " is not a session file") +
                 ": it has no [" + wanted + "] section.");
  }
  TIniDocument doc(DecodeIniBytes(bytes));
  // The section is found in the file itself, so it can differ from the expected name used in the
  // error above.
  if (doc.Keys(section).empty()) throw EError(quoted + " has no keys in its [" + section + "] section.");
  // The conversion type (from the file, else from the extension) decides whether
  // the source is one file or a folder; a SourceType of the other shape would
  // read neither.
  std::string fileConvertType = Trim(doc.Read(section, "ConvertType").value_or(""));
  std::string sourceType = Trim(doc.Read(section, "SourceType").value_or(""));
  if (!fileConvertType.empty()) convertType = fileConvertType;
  // Without both a conversion type and a source type there is nothing to compare, and the file
  // passes.
  if (convertType.empty() || sourceType.empty()) return;
  std::string expected = TConvertTypeOptions::CreateFromConvertType(convertType)->SourceType;
  // A type counts as a set when its name contains "Set". A conversion type expecting a set type,
  // paired with a SourceType lacking "Set", raises, and the reverse raises as well.
  auto isSet = [](const std::string& t) { return t.find("Set") != std::string::npos; };
  if (!expected.empty() && isSet(expected) != isSet(sourceType))
    throw EError(quoted + ": \"SourceType\" is \"" + sourceType + "\", but the conversion type \"" + convertType +
                 "\"" + (fileConvertType.empty() ? " (from the file's extension)" : "") + " needs \"" + expected + "\".");
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName) {
  CheckSessionFile(fileName);
  std::unique_ptr<TConvertTypeOptions> type = TConvertTypeOptions::LoadFromSessionFile(fileName);
  if (!type) {
    // When the file yields no type, it is built from the extension's registered conversion type.
    type = TConvertTypeOptions::CreateFromConvertType(ConvertTypeOfExt(ExtractFileExt(fileName)));
  }
  // Export products choose their target type in the "Unload" section.
  auto fromUnload = [&]() {
    TMyIniFile ini(fileName);
    std::string v = ini.ReadString("Unload", "DestType", "");
    // FileType is used when DestType is empty or is itself "SelectFile".
    if (v.empty() || v == "SelectFile") v = ini.ReadString("Unload", "FileType", "");
    // CSV in any case becomes "Txt": with "SelectFileSet", a FileType of "csv" gives "TxtSet".
    if (AsciiUpper(v) == "CSV") v = "Txt";
    return v;
  };
  if (type->DestType == "SelectFile")
    type->DestType = fromUnload();
  else if (type->DestType == "SelectFileSet")
    type->DestType = fromUnload() + "Set";
  std::unique_ptr<TConvertSession> session = NewSession(std::move(type));
  // The session is built from the adjusted type first and only then reads all its records from the
  // same file.
  session->LoadFromFile(fileName);
  return session;
}

}  // namespace tabulon
