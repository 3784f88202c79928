/*
 * Implements the shared steps of the controller tree. InitUI creates the view and routes its
 * changes through ViewChanged, which saves the options and then notifies the listener. Session
 * loading runs the parent before its children; saving runs the children first. Validation stops at
 * the first failure.
 */
#include "ui/DataConvertController.h"

#include <algorithm>

#include "log/Log.h"

namespace tabulon {

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitUIForSubControllers() {
  // A class that adds children must override this to initialise them; the base only checks that
  // none exist.
  if (!subControllers_.empty()) throw EError("Should inherited InitUIForSubControllers for " + ClassName());
}

void TDataConvertController::InitUI(TUIPackage* package) {
  uiPackage_ = package;
  CreateView();
  if (view_) view_->OnChange = [this](TObject* sender) { ViewChanged(sender); };
  InitUIForSubControllers();
}

void TDataConvertController::ViewChanged(TObject* sender) {
  SaveOptions();
  DoChange(sender);
}

void TDataConvertController::DoChange(TObject* sender) {
  if (!OnChange) return;
  if (options_) options_->Refresh();
  OnChange(sender);
}

void TDataConvertController::LoadSessionOptions() {
  LoadOptions();
  for (TDataConvertController* c : subControllers_) c->LoadSessionOptions();
}

void TDataConvertController::SaveSessionOptions() {
  for (TDataConvertController* c : subControllers_) c->SaveSessionOptions();
  SaveOptions();
}

bool TDataConvertController::IsInputValid() {
  if (view_ && !view_->Validate()) return false;
  if (!CheckInput()) return false;
  for (TDataConvertController* c : subControllers_)
    if (!c->IsInputValid()) return false;
  return true;
}

void TDataConvertController::SaveAndNotify() {
  SaveSessionOptions();
  DoChange(nullptr);
}

void TDataConvertController::RemoveSubController(TDataConvertController* child) {
  // Erase-remove drops every occurrence of the child; a child that is not in the list changes
  // nothing.
  subControllers_.erase(std::remove(subControllers_.begin(), subControllers_.end(), child), subControllers_.end());
}

}  // namespace tabulon
