// TDebugHelper: the process-wide diagnostic memory log (every debug line of the
// "Global" logger, bounded to 524,288 characters) and the set of names already
// logged once.
#pragma once

#include <string>
#include <string_view>

namespace tabulon {

class TMemoryLogAppender;

class TDebugHelper {
 public:
  static constexpr size_t kDiagnosticLogLength = 524288;

  // Creates the diagnostic log and attaches it to "Global"; a start-up action.
  static void Initialize();
  static std::string GetLog();
  // Clears the diagnostic log and the set of logged names.
  static void ClearLog();
  static void MarkLogged(std::string_view name);
  static bool IsLogged(std::string_view name);
  static TMemoryLogAppender& DiagnosticLog();
};

}  // namespace tabulon
