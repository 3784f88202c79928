// TDBImportSettings: the database type used for text columns of new tables
// instead of the type map's text type ("DBImport"/"DefaultFieldType" of config.ini).
#pragma once

#include <string>

namespace tabulon {

class TDBImportSettings {
 public:
  // Empty means the type map decides.
  static std::string DefaultFieldType;
  // Reads config.ini when it exists (a start-up action); a missing file leaves the value.
  static void LoadSettings();
  // Writes the value, creating config.ini when needed.
  static void SaveSettings();
};

}  // namespace tabulon
