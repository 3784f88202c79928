// TAppSettings: whether the start dialog is shown when the main window opens
// (registry value "NotShowLaunch" under the product key).
#pragma once

#include <string>

namespace tabulon {

class TAppSettings {
 public:
  static bool ShowLaunch;
  // A start-up action: ShowLaunch := not NotShowLaunch read as a boolean text
  // (false when empty or not a boolean text).
  static void LoadSettings();
  // Writes "-1" when ShowLaunch is false, "0" when it is true.
  static void SaveSettings();
};

// A boolean text: "-1"/"0" or any integer (non-zero is true), or "True"/"False"
// in any case. Answers false for anything else, with `valid` telling which.
bool ParseBoolText(const std::string& text, bool& valid);

}  // namespace tabulon
