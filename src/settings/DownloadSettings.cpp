/*
 * Loads the download stall timeout, in seconds, from config.ini. Every call starts from the
 * 30-second default, so a missing file or key restores it.
 */
#include "settings/DownloadSettings.h"

#include <cstdint>

#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

long TDownloadSettings::StallSeconds = TDownloadSettings::DefaultStallSeconds;

void TDownloadSettings::LoadSettings() {
  StallSeconds = DefaultStallSeconds;
  try {
    std::string file = ConfigIniFileName();
    if (!FileExists(file)) return;
    TMyIniFile ini(file);
    std::string text = ini.ReadString("Download", "StallTimeout", "");
    if (text.empty()) return;
    // The -1 fallback lies in the rejected range. A key that does not read as a number is
    // therefore logged and ignored, the same as 0 or 90000.
    int64_t seconds = ini.ReadInteger("Download", "StallTimeout", -1);
    // A day is far beyond any sensible stall; larger values are typing errors.
    if (seconds < 1 || seconds > 86400) {
      TLog::Global().Debug("config.ini: [Download] StallTimeout=" + text + " is not a number of seconds from 1 to 86400; using " +
                           std::to_string(DefaultStallSeconds));
      return;
    }
    StallSeconds = static_cast<long>(seconds);
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("TDownloadSettings.LoadSettings: ") + e.what());
  }
}

}  // namespace tabulon
