#include "log/Log.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Utf8.h"

namespace tabulon {

namespace {

struct Registry {
  std::mutex lock;
  // Insertion order is kept; lookups are few and the list is short.
  std::vector<std::unique_ptr<TLogger>> loggers;
};

Registry& TheRegistry() {
  // Built by the first start-up action, so it is destroyed after everything built later.
  static Registry registry;
  return registry;
}

}  // namespace

void TLog::Initialize() { Global(); }

TLogger& TLog::GetLogger(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto& l : r.loggers)
    if (SameText(l->Name(), name)) return *l;
  r.loggers.push_back(std::make_unique<TLogger>(std::string(name)));
  return *r.loggers.back();
}

TLogger& TLog::Global() {
  static TLogger& global = GetLogger("Global");
  return global;
}

}  // namespace tabulon
