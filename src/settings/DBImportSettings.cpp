#include "settings/DBImportSettings.h"

#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

std::string TDBImportSettings::DefaultFieldType;

void TDBImportSettings::LoadSettings() {
  try {
    std::string file = ConfigIniFileName();
    if (FileExists(file)) DefaultFieldType = TMyIniFile(file).ReadString("DBImport", "DefaultFieldType", "");
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("TDBImportSettings.LoadSettings: ") + e.what());
  }
}

void TDBImportSettings::SaveSettings() {
  TMyIniFile(ConfigIniFileName()).WriteString("DBImport", "DefaultFieldType", DefaultFieldType);
}

}  // namespace tabulon
