// The per-user store that stands in for the registry's current-user hive: one
// ini-format file, "registry.ini" in the user's configuration folder, readable by
// its owner only (mode 0600). A key path ("Software\Quillbrook\Tabulon") is a
// section; its values are the section's lines. Key paths and value names compare
// without regard to case. Every operation reads the file afresh and every change
// is written at once under a file lock, so the desktop program and a scheduled
// command-line run can share the store.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

class TUserStore {
 public:
  // A store in the given file (tests); Default() is the user's.
  explicit TUserStore(std::string fileName);
  static TUserStore& Default();

  const std::string& FileName() const { return fileName_; }

  bool KeyExists(std::string_view key) const;
  void CreateKey(std::string_view key);
  // Removes a key with its values and all its sub-keys.
  void DeleteKey(std::string_view key);
  // Names of the direct sub-keys of a key, in the order they were created.
  std::vector<std::string> SubKeys(std::string_view key) const;
  // Names of the values of a key.
  std::vector<std::string> ValueNames(std::string_view key) const;

  bool ValueExists(std::string_view key, std::string_view name) const;
  std::optional<std::string> ReadValue(std::string_view key, std::string_view name) const;
  // Creates the key when missing.
  void WriteValue(std::string_view key, std::string_view name, std::string_view value);
  void DeleteValue(std::string_view key, std::string_view name);

 private:
  std::string fileName_;
};

// Key paths may be written with "\" or "/"; this gives the stored "\" form.
std::string NormalizeStoreKey(std::string_view key);

}  // namespace tabulon
