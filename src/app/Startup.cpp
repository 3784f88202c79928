#include "app/Startup.h"

#include "log/DebugHelper.h"
#include "log/Log.h"
#include "settings/AppSettings.h"
#include "settings/DBImportSettings.h"
#include "settings/DBReadSettings.h"
#include "settings/PlatformSettings.h"
#include "values/SqliteDateFormatParser.h"
#include "dbtarget/SqliteDBClassInit.h"

namespace tabulon {

void RunStartupActions() {
  TLog::Initialize();
  TDebugHelper::Initialize();
  LoadPlatformSettings();
  TDBImportSettings::LoadSettings();
  TDBReadSettings::LoadSettings();
  TAppSettings::LoadSettings();
  RegisterDateFormatParsers();
  RegisterSqliteDBClasses();
}

}  // namespace tabulon
