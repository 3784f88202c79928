// Registry helpers over the per-user store.
#pragma once

#include <string>
#include <string_view>

namespace tabulon {

// The product's key in the per-user store.
inline constexpr const char* kProductRegistryKey = "Software\\Quillbrook\\Tabulon";

// Opens the key (creating it when missing); answers the value, or creates it empty
// and answers the empty text. A store that cannot be read or written gives the
// empty text; no message.
std::string ReadRegString(std::string_view key, std::string_view name);
// Opens or creates the key and writes the value; a store that cannot be written
// leaves it unchanged, silently.
void WriteRegString(std::string_view key, std::string_view name, std::string_view value);

}  // namespace tabulon
