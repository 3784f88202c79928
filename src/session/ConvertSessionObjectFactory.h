// TConvertSessionObjectFactory: the registries of a conversion product: session
// file extensions and their settings, form classes, and for every source and
// target kind the base names of the classes that play each role.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/SessionFileSetting.h"
#include "core/SessionObjectFactory.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TConvertSession;
class TConvertTypeOptions;
class TSourceSetOptions;
class TDestSetOptions;
class TItemMapOptions;
class TSourceOptions;
class TDestOptions;
class TSourceSetChoiceOptions;
class TConvertSessionExecutor;
class TLogConvertOutputer;

class TConvertSessionObjectFactory : public TSessionObjectFactory {
 public:
  TConvertSessionObjectFactory() = default;
  // Fills the registries in their fixed order: extensions, session file settings,
  // forms, type classes. Called once after construction (virtual calls need the
  // finished object).
  void BuildRegistries();

  // True when the name's extension, dot included, is a registered one exactly
  // (an upper-case extension does not qualify).
  bool IsSessionFile(const std::string& fileName) const override;

  virtual void RegisterFileExtensions() {}
  virtual void RegisterSessionFileSettings() {}
  virtual void RegisterForms() {}
  virtual void RegisterTypeClasses() {}
  // Asked by the field-map page.
  virtual bool FieldMapShowsAllColumns() const { return true; }

  void RegisterFileExtension(std::string_view ext, std::string_view convertType);
  void RegisterSessionFileSetting(std::string_view convertType, const TSessionFileSetting& setting);
  void RegisterSourceClass(std::string_view kind, std::string_view role, std::string_view name);
  void RegisterDestClass(std::string_view kind, std::string_view role, std::string_view name);

  // The class base name for a source kind and role ("Csv" and "Tsv" count as "Txt").
  std::string GetSourceTypeClass(std::string_view kind, std::string_view role) const;
  std::string GetDestTypeClass(std::string_view kind, std::string_view role) const;
  // The registered record; all texts empty when the type is not registered.
  TSessionFileSetting GetSessionFileSetting(std::string_view convertType) const;
  // The conversion type of an extension (with its dot, any case); empty when absent.
  std::string ConvertTypeOfExt(std::string_view ext) const;

  static bool IsFileType(std::string_view kind);
  static std::string ItemWord(std::string_view sourceType);
  // "U" + N + ".T" + N.
  static std::string QualifiedClassName(std::string_view baseName);

  const TNameValueList& ExtensionMap() const { return extensions_; }

  // A new executor for a session file, and an outputer writing to a log file.
  std::unique_ptr<TConvertSessionExecutor> NewExecutor(const std::string& fileName);
  std::unique_ptr<TLogConvertOutputer> NewOutputer(const std::string& fileName, const std::string& logFile);

  // A new session over the conversion type, given the type's session file setting.
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> convertType);
  // Reads a saved session: the conversion type from the file's section (else from
  // its extension), then every record. CheckSessionFile runs first.
  std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName);
  // Refuses, with a message naming the file and what is wrong, a session file
  // that is missing, not a file, empty, binary or without a session section, one
  // whose section holds no keys, or one whose "SourceType" has the other shape
  // (one file / a folder) than its conversion type.
  void CheckSessionFile(const std::string& fileName) const;
  // The records of a session's shape; a type that fits no shape raises
  // "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: "
  // (likewise NewDestSetOptions, NewItemMapOptions) + the type's description.
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& convertType);
  std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& convertType);
  std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& convertType);
  // The records of a kind's roles, created through the class registry.
  std::unique_ptr<TSourceOptions> NewSourceOptions(std::string_view kind);
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(std::string_view kind);
  std::unique_ptr<TDestOptions> NewDestOptions(std::string_view kind);

 private:
  TNameValueList extensions_;
  std::map<std::string, TSessionFileSetting, std::less<>> settings_;
  std::map<std::string, TNameValueList, std::less<>> sourceRoles_;
  std::map<std::string, TNameValueList, std::less<>> destRoles_;
};

}  // namespace tabulon
