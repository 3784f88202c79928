#include "platform/MruList.h"

#include <algorithm>

#include "platform/UserStore.h"

namespace tabulon {

std::vector<std::string> TMruList::Items() const {
  std::vector<std::string> items;
  if (key_.empty()) return items;
  try {
    TUserStore& store = TUserStore::Default();
    for (size_t i = 0; i < capacity_; ++i) {
      auto v = store.ReadValue(key_, "Item" + std::to_string(i));
      if (v && !v->empty()) items.push_back(*v);
    }
  } catch (const std::exception&) {
    // An unreadable store gives an empty list.
  }
  return items;
}

void TMruList::Store(const std::vector<std::string>& items) {
  try {
    TUserStore& store = TUserStore::Default();
    for (size_t i = 0; i < capacity_; ++i) {
      std::string name = "Item" + std::to_string(i);
      // Each write rewrites the store's file: a run of a session that is already
      // first in the list writes nothing.
      if (i < items.size()) {
        if (store.ReadValue(key_, name) != items[i]) store.WriteValue(key_, name, items[i]);
      }
      else if (store.ValueExists(key_, name))
        store.DeleteValue(key_, name);
    }
  } catch (const std::exception&) {
    // The list is a convenience: an unwritable store must not fail a save.
  }
}

void TMruList::Add(std::string_view name) {
  if (key_.empty() || name.empty()) return;
  std::vector<std::string> items = Items();
  items.erase(std::remove(items.begin(), items.end(), name), items.end());
  items.insert(items.begin(), std::string(name));
  if (items.size() > capacity_) items.resize(capacity_);
  Store(items);
}

void TMruList::Remove(std::string_view name) {
  if (key_.empty()) return;
  std::vector<std::string> items = Items();
  items.erase(std::remove(items.begin(), items.end(), name), items.end());
  Store(items);
}

}  // namespace tabulon
