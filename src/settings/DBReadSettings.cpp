/*
 * Loads the per-request row count for database readers from config.ini. The count is reset to 50
 * on every call, so a reload without the file restores it.
 */
#include "settings/DBReadSettings.h"

#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

int TDBReadSettings::ReadBuffer = 50;

void TDBReadSettings::LoadSettings() {
  ReadBuffer = 50;
  try {
    std::string file = ConfigIniFileName();
    if (!FileExists(file)) return;
    TMyIniFile ini(file);
    auto clamp = [](int64_t v) { return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    ReadBuffer = clamp(ini.ReadInteger("DBRead", "ReadBuffer", 50));
    // Since 50 marks the key as unset, an explicit "DBRead" value of 50 also falls through to the
    // "Unload" key.
    if (ReadBuffer == 50) ReadBuffer = clamp(ini.ReadInteger("Unload", "ReadBuffer", 50));
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("TDBReadSettings.LoadSettings: ") + e.what());
  }
}

}  // namespace tabulon
