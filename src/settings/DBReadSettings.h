// TDBReadSettings: rows fetched per request by database readers ("DBRead" or,
// as an older place, "Unload" / "ReadBuffer" of config.ini).
#pragma once

namespace tabulon {

class TDBReadSettings {
 public:
  static int ReadBuffer;  // 50 until loaded
  // A start-up action. 50 counts as unset, so the older key is consulted then.
  static void LoadSettings();
};

}  // namespace tabulon
