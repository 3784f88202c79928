/*
 * Loads the two-digit-year pivot from config.ini. It is reset to the default before each read, so
 * a removed key or file restores 69.
 */
#include "settings/DateSettings.h"

#include <cstdint>

#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

int TDateSettings::TwoDigitYearPivot = TDateSettings::DefaultTwoDigitYearPivot;

void TDateSettings::LoadSettings() {
  TwoDigitYearPivot = DefaultTwoDigitYearPivot;
  try {
    std::string file = ConfigIniFileName();
    if (!FileExists(file)) return;
    TMyIniFile ini(file);
    std::string text = ini.ReadString("Date", "TwoDigitYearPivot", "");
    // A missing or empty key stays silent. A present value that does not read as 0 to 100, the -1
    // fallback included, is logged with its raw text below.
    if (text.empty()) return;
    int64_t pivot = ini.ReadInteger("Date", "TwoDigitYearPivot", -1);
    if (pivot < 0 || pivot > 100) {
      TLog::Global().Debug("config.ini: [Date] TwoDigitYearPivot=" + text + " is not a number from 0 to 100; using " +
                           std::to_string(DefaultTwoDigitYearPivot));
      return;
    }
    TwoDigitYearPivot = static_cast<int>(pivot);
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("TDateSettings.LoadSettings: ") + e.what());
  }
}

}  // namespace tabulon
