// The session object factory's user-interface side: the packages, controllers
// and pages of a conversion type. The classes of a source or target kind's roles
// come from the factory's role tables and are created by name through the class
// registry; the shape of the type (one-to-one, many-to-one, many-to-many)
// decides the rest.
#pragma once

#include <memory>
#include <string>

#include "ui/AreaControllers.h"
#include "ui/ConvertUIPackage.h"
#include "ui/WizardDlg.h"

namespace tabulon {

class TConvertSessionObjectFactory;
class TConvertTypeOptions;

// Makes the user-interface classes of the role tables known to the class
// registry (harmless when repeated).
void RegisterUIClasses();

class TConvertSessionUIFactory {
 public:
  explicit TConvertSessionUIFactory(TConvertSessionObjectFactory& factory);
  TConvertSessionObjectFactory& SessionFactory() const { return factory_; }

  std::unique_ptr<TConvertUIPackage> NewConvertUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TPartUIPackage> NewSourceAreaUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TPartUIPackage> NewDestAreaUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TPartUIPackage> NewItemMapUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TPartUIPackage> NewFieldMapUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TPartUIPackage> NewPreviewUIPackage(const TConvertTypeOptions& type);
  std::unique_ptr<TPartUIPackage> NewExecuteUIPackage(const TConvertTypeOptions& type);

  std::unique_ptr<TSourceSetController> NewSourceSetController(const TConvertTypeOptions& type);
  std::unique_ptr<TDestSetController> NewDestSetController(const TConvertTypeOptions& type);
  std::unique_ptr<TItemMapController> NewItemMapController(const TConvertTypeOptions& type);
  std::unique_ptr<TFieldMapController> NewFieldMapController(const TConvertTypeOptions& type);
  std::unique_ptr<TPreviewController> NewPreviewController(const TConvertTypeOptions& type);
  std::unique_ptr<TConvertSessionExecuteController> NewExcuteController(const TConvertTypeOptions& type);

  // The classes of a kind's roles.
  std::unique_ptr<TSourceUIPackage> NewSourceUIPackage(const std::string& kind);
  std::unique_ptr<TSourceController> NewSourceController(const std::string& kind);
  std::unique_ptr<TPartUIPackage> NewSourceSetChoiceUIPackage(const std::string& kind);
  std::unique_ptr<TDataConvertController> NewSourceSetChoiceController(const std::string& kind);
  std::unique_ptr<TPartUIPackage> NewDestUIPackage(const std::string& kind);
  std::unique_ptr<TDestController> NewDestController(const std::string& kind);

  // An unshown page window for an item type and page kind; any other pair raises
  // "Error ItemType/DlgType: " + item type + "/" + page kind.
  std::unique_ptr<TWizardDlg> CreatePage(const std::string& itemType, const std::string& pageKind);

 private:
  template <class T>
  std::unique_ptr<T> CreateSourceRole(const std::string& kind, const char* role);
  template <class T>
  std::unique_ptr<T> CreateDestRole(const std::string& kind, const char* role);
  TConvertSessionObjectFactory& factory_;
};

}  // namespace tabulon
