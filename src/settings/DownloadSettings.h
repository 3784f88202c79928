// TDownloadSettings: how long a source download may go without receiving data
// before it is given up ("Download"/"StallTimeout" of config.ini, seconds).
#pragma once

namespace tabulon {

class TDownloadSettings {
 public:
  static constexpr long DefaultStallSeconds = 30;
  static long StallSeconds;
  // A start-up action. A missing file or key, a value that is not a number or is
  // below 1 leaves the default; the reason for a bad value goes to the debug log.
  static void LoadSettings();
};

}  // namespace tabulon
