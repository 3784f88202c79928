#include "settings/PlatformSettings.h"

#include "log/Log.h"
#include "log/LogUtil.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"

namespace tabulon {

std::string ConfigIniFileName() { return AppDataFolder("Tabulon") + "config.ini"; }

void LoadPlatformSettings() {
  std::string page;
  try {
    std::string file = ConfigIniFileName();
    // The page is needed to decode config.ini itself; its key is ASCII, so any
    // single-byte default reads it.
    if (FileExists(file)) page = TMyIniFile(file).ReadString("Platform", "AnsiCodePage", "");
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("LoadPlatformSettings: ") + e.what());
  }
  try {
    SelectAnsiCodePage(page);
  } catch (const std::exception& e) {
    TLog::Global().Error(std::string(e.what()) + "; using " + AnsiCodePage().Name());
  }
}

}  // namespace tabulon
