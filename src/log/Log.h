// TLog: the process-wide registry of named loggers. Names compare without regard
// to case; a name asked for the first time gets a new logger.
#pragma once

#include <string_view>

#include "log/Logger.h"

namespace tabulon {

class TLog {
 public:
  // The logger of that name, created and registered when missing. The logger
  // lives until the process ends.
  static TLogger& GetLogger(std::string_view name);
  // GetLogger("Global").
  static TLogger& Global();
  // Creates the registry; called first among the start-up actions.
  static void Initialize();
};

}  // namespace tabulon
