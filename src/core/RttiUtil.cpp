/*
 * Holds one process-wide map from qualified class name to its factories and creates objects from
 * it by name. Each entry can carry an object factory and a component factory, and each is set on
 * its own. Creation copies the factories out under the lock and calls them after the lock is
 * released. A name with no factory is logged and raised through NotFound. ClassNameOf supplies the
 * short names used in registrations and cast errors.
 */
#include "core/RttiUtil.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "log/Log.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// Keys are ordered by CompareText, so two names it ranks equal share one entry.
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

struct Entry {
  TRttiUtil::ObjectFactory object;
  TRttiUtil::ComponentFactory component;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, Entry, CaseLess> classes;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

[[noreturn]] void NotFound(std::string_view name) {
  std::string text = "Can not find class type: " + std::string(name);
  TLog::Global().Error(text);
  throw EError(text);
}

}  // namespace

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails the mangled name is kept; std::free on a null pointer does nothing.
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  // Drop namespaces ("tabulon::TFoo" -> "TFoo").
  size_t colon = name.rfind("::");
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

std::string TObject::ClassName() const { return ClassNameOf(typeid(*this)); }

void TRttiUtil::RegisterObject(const std::string& qualifiedName, ObjectFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // operator[] creates the entry when it is absent and leaves an existing component factory in
  // place. Registering again replaces only the object factory.
  r.classes[qualifiedName].object = std::move(factory);
}

void TRttiUtil::RegisterComponent(const std::string& qualifiedName, ComponentFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.classes[qualifiedName].component = std::move(factory);
}

bool TRttiUtil::IsRegistered(std::string_view qualifiedName) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // True when an entry exists for the name, whichever factory slot it carries.
  return r.classes.count(std::string(qualifiedName)) > 0;
}

std::unique_ptr<TObject> TRttiUtil::CreateByName(std::string_view qualifiedName) {
  ObjectFactory make;
  ComponentFactory makeComponent;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.classes.find(std::string(qualifiedName));
    if (it != r.classes.end()) {
      make = it->second.object;
      makeComponent = it->second.component;
    }
  }
  // The factories run outside the lock, so a factory may itself register or create classes without
  // taking the non-recursive mutex twice.
  if (make) return make();
  // A component class asked for as a plain object is created without owner.
  if (makeComponent) return makeComponent(nullptr);
  NotFound(qualifiedName);
}

std::unique_ptr<TComponent> TRttiUtil::CreateComponentByName(std::string_view qualifiedName, TComponent* owner) {
  ComponentFactory make;
  ObjectFactory makeObject;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.classes.find(std::string(qualifiedName));
    if (it != r.classes.end()) {
      make = it->second.component;
      makeObject = it->second.object;
    }
  }
  if (make) return make(owner);
  if (makeObject) {
    // A registered class that is not a component cannot serve where one is needed.
    std::unique_ptr<TObject> obj = makeObject();
    throw EError(CastErrorText("TObject", "TComponent", obj->ClassName()));
  }
  NotFound(qualifiedName);
}

std::string TRttiUtil::CastErrorText(std::string_view declared, std::string_view expected, std::string_view actual) {
  return "Cast Error: " + std::string(declared) + " to " + std::string(expected) + ", Real type: " +
         std::string(actual);
}

}  // namespace tabulon
