#include "settings/DBImportSettings.h"

#include <cstdint>

#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

std::string TDBImportSettings::DefaultFieldType;
int TDBImportSettings::CommitCount = -1;

void TDBImportSettings::LoadSettings() {
  try {
    std::string file = ConfigIniFileName();
    if (FileExists(file)) {
      TMyIniFile ini(file);
      DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
      int64_t count = ini.ReadInteger("DBImport", "CommitCount", -1);
      CommitCount = count < 0 || count > INT32_MAX ? -1 : static_cast<int>(count);
    }
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("TDBImportSettings.LoadSettings: ") + e.what());
  }
}

void TDBImportSettings::SaveSettings() {
  TMyIniFile(ConfigIniFileName()).WriteString("DBImport", "DefaultFieldType", DefaultFieldType);
}

}  // namespace tabulon
