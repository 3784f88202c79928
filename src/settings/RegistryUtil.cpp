/*
 * Reads and writes string values in the per-user store, catching the store's exceptions and
 * sending them to the debug log instead.
 */
#include "settings/RegistryUtil.h"

#include "log/Log.h"
#include "platform/UserStore.h"

namespace tabulon {

std::string ReadRegString(std::string_view key, std::string_view name) {
  try {
    TUserStore& store = TUserStore::Default();
    if (auto value = store.ReadValue(key, name)) return *value;
    // A missing value is written as empty so that it exists on the next read. The empty string is
    // then answered by the return below.
    store.WriteValue(key, name, "");
  } catch (const std::exception& e) {
    TLog::Global().Debug("ReadRegString " + std::string(key) + "\\" + std::string(name) + ": " + e.what());
  }
  return std::string();
}

void WriteRegString(std::string_view key, std::string_view name, std::string_view value) {
  try {
    TUserStore::Default().WriteValue(key, name, value);
  } catch (const std::exception& e) {
    TLog::Global().Debug("WriteRegString " + std::string(key) + "\\" + std::string(name) + ": " + e.what());
  }
}

}  // namespace tabulon
