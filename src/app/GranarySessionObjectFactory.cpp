/*
 * Fills this product's registries: two session file extensions with their settings, and the class
 * names of the text source and the table target under each role.
 */
#include "app/GranarySessionObjectFactory.h"

namespace tabulon {

void TGranarySessionObjectFactory::RegisterFileExtensions() {
  // Each extension maps to a conversion type whose setting is registered below under the same
  // name, so ConvertTypeOfExt followed by GetSessionFileSetting finds a registered setting.
  RegisterFileExtension(".ldr", "TxtToTable");
  RegisterFileExtension(".ldm", "TxtSetToTable");
}

void TGranarySessionObjectFactory::RegisterSessionFileSettings() {
  RegisterSessionFileSetting("TxtToTable", {"FileSessionList", "Load File(*.ldr)|*.ldr", "ldr", "Load"});
  RegisterSessionFileSetting("TxtSetToTable", {"FolderSessionList", "Load Files(*.ldm)|*.ldm", "ldm", "Load"});
}

void TGranarySessionObjectFactory::RegisterTypeClasses() {
  static const char* const sourceRoles[][2] = {{"SourceUIPackage", "TxtSourceUIPackage"},
                                               {"SourceOptions", "TxtSourceOptions"},
                                               {"SourceController", "TxtSourceController"},
                                               {"SourceSetChoiceUIPackage", "FolderChoiceUIPackage"},
                                               {"SourceSetChoiceOptions", "FolderChoiceOptions"},
                                               {"SourceSetChoiceController", "FolderChoiceController"}};
  // Registered under kind Txt only; Csv and Tsv sources reach these entries through the source
  // lookup's Txt mapping.
  for (const auto& [role, name] : sourceRoles) RegisterSourceClass("Txt", role, name);
  static const char* const destRoles[][2] = {{"DestUIPackage", "TableDestUIPackage"},
                                             {"DestOptions", "TableDestOptions"},
                                             {"DestController", "TableDestController"}};
  // Registered under kind "Table", and the target lookup maps no kinds, so callers must ask for
  // "Table" exactly.
  for (const auto& [role, name] : destRoles) RegisterDestClass("Table", role, name);
}

}  // namespace tabulon
