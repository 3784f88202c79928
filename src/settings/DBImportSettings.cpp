/*
 * Keeps the import defaults in static members and refreshes them from the "DBImport" section of
 * config.ini when LoadSettings runs. SaveSettings writes back only DefaultFieldType; the numeric
 * values are read but never saved.
 */
#include "settings/DBImportSettings.h"

#include <cstdint>

#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

std::string TDBImportSettings::DefaultFieldType;
int TDBImportSettings::CommitCount = -1;
int64_t TDBImportSettings::SampleWholeFileBelow = int64_t{64} << 20;
int64_t TDBImportSettings::SampleRecords = 10000;

void TDBImportSettings::LoadSettings() {
  try {
    std::string file = ConfigIniFileName();
    if (FileExists(file)) {
      TMyIniFile ini(file);
      DefaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
      int64_t count = ini.ReadInteger("DBImport", "CommitCount", -1);
      // The key is read as a 64-bit integer. A negative value, or one beyond INT32_MAX, becomes
      // -1, so 5000000000 gives -1 rather than a wrapped int.
      CommitCount = count < 0 || count > INT32_MAX ? -1 : static_cast<int>(count);
      // Figures below zero make no sense; they keep the defaults.
      int64_t below = ini.ReadInteger("DBImport", "SampleWholeFileBelow", SampleWholeFileBelow);
      // Nothing is reset before reading, so a later load that finds a negative figure keeps the
      // earlier value rather than the initial default.
      if (below >= 0) SampleWholeFileBelow = below;
      int64_t records = ini.ReadInteger("DBImport", "SampleRecords", SampleRecords);
      if (records > 0) SampleRecords = records;
    }
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("TDBImportSettings.LoadSettings: ") + e.what());
  }
}

void TDBImportSettings::SaveSettings() {
  TMyIniFile(ConfigIniFileName()).WriteString("DBImport", "DefaultFieldType", DefaultFieldType);
}

}  // namespace tabulon
