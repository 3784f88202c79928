#include "session/SessionFiles.h"

#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/Utf8.h"

namespace tabulon {

// Finds the session section by a plain text search over the whole file.
std::string DetectSectionName(const std::string& fileName) {
  std::string text = AsciiLower(DecodeIniBytes(ReadFileBytes(fileName)));
  static const std::pair<const char*, const char*> sections[] = {
      {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"}, {"[export]", "Export"}, {"[convert]", "Convert"}};
  // The table's order decides: a file holding both "[convert]" and "[load]" gives "Load".
  for (const auto& [needle, name] : sections)
    if (text.find(needle) != std::string::npos) return name;
  return std::string();
}

}  // namespace tabulon
