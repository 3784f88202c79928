// Session-file helpers shared by the option records and the session loader.
#pragma once

#include <string>

namespace tabulon {

// The session's section in a file: the whole text (decoded by its byte order
// mark, else the ANSI code page) lower-cased is searched for "[load]", "[unload]",
// "[import]", "[export]", "[convert]" in this order; the first one found anywhere
// gives "Load", "Unload", "Import", "Export" or "Convert"; empty when none is.
// A file that cannot be read raises.
std::string DetectSectionName(const std::string& fileName);

}  // namespace tabulon
