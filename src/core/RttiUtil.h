// The class registry: classes made known under their qualified name
// ("USqliteDBHelper.TSqliteDBHelper") and created from it at run time, so a kind
// and role chosen by text ("Sqlite", "DBHelper") find their class. Every class that
// is created by name derives from TObject (or TComponent, whose constructor takes
// an owner).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/Errors.h"

namespace tabulon {

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name without namespace, e.g. "TSqliteDBHelper".
  std::string ClassName() const;
};

// A created-by-name object that has an owner (forms, dialogs). Not owned by it here:
// ownership stays with the unique_ptr the factory hands out.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}
  TComponent* Owner() const { return owner_; }

 private:
  TComponent* owner_;
};

// The class name of a type, without namespace.
std::string ClassNameOf(const std::type_info& type);
template <class T>
std::string ClassNameOf() {
  return ClassNameOf(typeid(T));
}

class TRttiUtil {
 public:
  using ObjectFactory = std::function<std::unique_ptr<TObject>()>;
  using ComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent* owner)>;

  // Makes T findable under unitName + "." + its class name. Calling it twice is harmless.
  template <class T>
  static void RegisterType(std::string_view unitName) {
    std::string name = std::string(unitName) + "." + ClassNameOf<T>();
    if constexpr (std::is_base_of_v<TComponent, T>) {
      if constexpr (std::is_constructible_v<T, TComponent*>)
        RegisterComponent(name, [](TComponent* owner) -> std::unique_ptr<TComponent> {
          return std::make_unique<T>(owner);
        });
      else
        RegisterComponent(name, [](TComponent*) -> std::unique_ptr<TComponent> { return std::make_unique<T>(); });
    } else {
      RegisterObject(name, []() -> std::unique_ptr<TObject> { return std::make_unique<T>(); });
    }
  }
  static void RegisterObject(const std::string& qualifiedName, ObjectFactory factory);
  static void RegisterComponent(const std::string& qualifiedName, ComponentFactory factory);

  static bool IsRegistered(std::string_view qualifiedName);

  // Constructs the class registered under the name. An unknown name logs the error
  // line "Can not find class type: " + name to "Global" and raises the same text.
  static std::unique_ptr<TObject> CreateByName(std::string_view qualifiedName);
  // The same for components, handing over the owner.
  static std::unique_ptr<TComponent> CreateComponentByName(std::string_view qualifiedName, TComponent* owner);

  // Checks that a created object is a T. On mismatch raises "Cast Error: " + declared
  // ("TObject" or "TComponent") + " to " + T's class name + ", Real type: " + the
  // object's class name.
  template <class T, class From>
  static std::unique_ptr<T> CastTo(std::unique_ptr<From> object) {
    if (!object) return nullptr;
    if (T* t = dynamic_cast<T*>(object.get())) {
      object.release();
      return std::unique_ptr<T>(t);
    }
    throw EError(CastErrorText(std::is_base_of_v<TComponent, From> ? "TComponent" : "TObject", ClassNameOf<T>(),
                               object->ClassName()));
  }
  static std::string CastErrorText(std::string_view declared, std::string_view expected, std::string_view actual);
};

}  // namespace tabulon
