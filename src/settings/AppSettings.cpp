/*
 * Reads and writes the start dialog switch as a boolean text in the registry.
 */
#include "settings/AppSettings.h"

#include "platform/MyIniFile.h"
#include "platform/Utf8.h"
#include "settings/RegistryUtil.h"

namespace tabulon {

bool TAppSettings::ShowLaunch = true;

bool ParseBoolText(const std::string& text, bool& valid) {
  std::string t = Trim(text);
  valid = true;
  if (SameText(t, "True")) return true;
  if (SameText(t, "False")) return false;
  int64_t v;
  if (TryParseIniInteger(t, v)) return v != 0;
  valid = false;
  return false;
}

void TAppSettings::LoadSettings() {
  bool valid;
  // The validity flag is ignored: an empty or unreadable value reads false, so the start dialog
  // shows.
  ShowLaunch = !ParseBoolText(ReadRegString(kProductRegistryKey, "NotShowLaunch"), valid);
}

void TAppSettings::SaveSettings() { WriteRegString(kProductRegistryKey, "NotShowLaunch", ShowLaunch ? "0" : "-1"); }

}  // namespace tabulon
