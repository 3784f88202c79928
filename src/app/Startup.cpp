#include "app/Startup.h"

#include "log/DebugHelper.h"
#include "log/Log.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

void RunStartupActions() {
  TLog::Initialize();
  TDebugHelper::Initialize();
  LoadPlatformSettings();
}

}  // namespace tabulon
