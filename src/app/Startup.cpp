/*
 * Runs the start-up steps once, in a fixed sequence: logging, the diagnostic helper, platform
 * settings, then the other settings groups, and finally the class registrations for date parsers,
 * SQLite, Postgres, table targets and text sources.
 */
#include "app/Startup.h"

#include "log/DebugHelper.h"
#include "log/Log.h"
#include "settings/AppSettings.h"
#include "settings/DBImportSettings.h"
#include "settings/DBReadSettings.h"
#include "settings/DateSettings.h"
#include "settings/DownloadSettings.h"
#include "settings/PlatformSettings.h"
#include "dbtarget/sqlite/SqliteDBClassInit.h"
#include "dbtarget/sqlite/SqliteWriter.h"
#include "dbtarget/postgres/PostgresDBClassInit.h"
#include "dbtarget/TableDestOptions.h"
#include "textsource/TxtSourceOptions.h"
#include "values/SqliteDateFormatParser.h"

namespace tabulon {

void RunStartupActions() {
  TLog::Initialize();
  TDebugHelper::Initialize();
  LoadPlatformSettings();
  TDBImportSettings::LoadSettings();
  TDBReadSettings::LoadSettings();
  TDownloadSettings::LoadSettings();
  TDateSettings::LoadSettings();
  TAppSettings::LoadSettings();
  // The registrations start only after every settings load has finished.
  RegisterDateFormatParsers();
  RegisterSqliteDBClasses();
  RegisterSqliteConvertClasses();
  RegisterPostgresDBClasses();
  RegisterTableDestClasses();
  RegisterTextSourceClasses();
}

}  // namespace tabulon
