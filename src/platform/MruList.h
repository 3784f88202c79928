// A most-recently-used list of file names kept in the per-user store under one
// key: at most a fixed number of entries, newest first, no duplicates (names
// compare exactly: file names are case-sensitive here).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

class TMruList {
 public:
  static constexpr size_t kDefaultCapacity = 10;

  TMruList() = default;
  explicit TMruList(std::string key, size_t capacity = kDefaultCapacity) : key_(std::move(key)), capacity_(capacity) {}

  const std::string& Key() const { return key_; }
  void SetKey(std::string key) { key_ = std::move(key); }

  // Moves the name to the front (adding it), dropping the oldest beyond capacity.
  // A store that cannot be written leaves the list as it was, silently.
  void Add(std::string_view name);
  void Remove(std::string_view name);
  // Newest first.
  std::vector<std::string> Items() const;

 private:
  void Store(const std::vector<std::string>& items);

  std::string key_;
  size_t capacity_ = kDefaultCapacity;
};

}  // namespace tabulon
