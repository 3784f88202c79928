// TDataConvertController: the base of every controller of the wizard framework.
// A controller moves values between the controls of its view and one option
// record of the session, checks the input, and tells whoever listens (usually
// its parent) after its record changed. Children form a tree: a change deep in
// the tree saves and refreshes upwards, because each child's OnChange is its
// parent's ViewChanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/DataConvertModel.h"
#include "core/RttiUtil.h"
#include "ui/DataConvertView.h"

namespace tabulon {

class TUIPackage;

class TDataConvertController : public TObject {
 public:
  TDataConvertController() = default;
  ~TDataConvertController() override;
  TDataConvertController(const TDataConvertController&) = delete;
  TDataConvertController& operator=(const TDataConvertController&) = delete;

  // Raised after this controller's option record changed.
  TNotifyEvent OnChange;

  TUIPackage* UIPackage() const { return uiPackage_; }
  TDataConvertModel* Options() const { return options_; }
  TDataConvertView* View() const { return view_.get(); }
  const std::vector<TDataConvertController*>& SubControllers() const { return subControllers_; }

  // slot 0: control values into Options.
  virtual void SaveOptions() {}
  // slot 1: Options into the controls, with the view's events silenced.
  virtual void LoadOptions() {}
  // slot 2: the view over UIPackage's controls.
  virtual void CreateView() {}
  // slot 3: InitUI of each child with the package it needs. The base raises
  // "Should inherited InitUIForSubControllers for " + class name when there are
  // children.
  virtual void InitUIForSubControllers();
  // slot 4: this controller's own checks; shows its own message when one fails.
  virtual bool CheckInput() { return true; }
  // slot 5: the record to edit (not owned).
  virtual void SetOptions(TDataConvertModel* options) { options_ = options; }

  // Keeps the package, creates the view, listens to it, then the children.
  void InitUI(TUIPackage* package);
  // The view changed: save, then tell the listener.
  void ViewChanged(TObject* sender);
  // With a listener: refresh Options (when set), then tell it. Without one
  // nothing happens, not even the refresh.
  void DoChange(TObject* sender);
  // This controller, then every child in order.
  void LoadSessionOptions();
  // Every child in order, then this controller.
  void SaveSessionOptions();
  // False when the view's Validate, CheckInput or any child's IsInputValid is
  // false (children in order; the first false ends the walk).
  bool IsInputValid();
  void SaveAndNotify();

  // The handler that calls ViewChanged, for wiring a child to its parent.
  TNotifyEvent ViewChangedHandler() {
    return [this](TObject* sender) { ViewChanged(sender); };
  }

 protected:
  // Casts the package handed to InitUI; a package of another class raises
  // "Cast Error: TUIPackage to " + expected + ", Real type: " + actual.
  template <class T>
  T* PackageAs() const;
  void SetView(std::unique_ptr<TDataConvertView> view) { view_ = std::move(view); }
  // Children are owned by the derived class (usually as members); the list only orders them.
  void AddSubController(TDataConvertController* child) { subControllers_.push_back(child); }
  void RemoveSubController(TDataConvertController* child);

 private:
  TUIPackage* uiPackage_ = nullptr;
  TDataConvertModel* options_ = nullptr;
  std::unique_ptr<TDataConvertView> view_;
  std::vector<TDataConvertController*> subControllers_;
};

}  // namespace tabulon

#include "ui/UIPackage.h"

namespace tabulon {

template <class T>
T* TDataConvertController::PackageAs() const {
  if (!uiPackage_) return nullptr;
  if (T* p = dynamic_cast<T*>(uiPackage_)) return p;
  throw EError(TRttiUtil::CastErrorText("TUIPackage", ClassNameOf<T>(), uiPackage_->ClassName()));
}

// Casts an option record handed to SetOptions, raising the same kind of error.
template <class T>
T* OptionsAs(TDataConvertModel* options) {
  if (!options) return nullptr;
  if (T* o = dynamic_cast<T*>(options)) return o;
  throw EError(TRttiUtil::CastErrorText("TDataConvertModel", ClassNameOf<T>(), options->ClassName()));
}

}  // namespace tabulon
