#include "app/ConvertApp.h"

#include "app/AppGlobals.h"
#include "platform/Errors.h"

namespace tabulon {

TConvertApp& TConvertApp::Instance() {
  auto* app = Exists() ? dynamic_cast<TConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw EError("TConvertApp not create.");
  return *app;
}

void TConvertApp::Initialize() {
  sessionObjectFactory_ = CreateSessionObjectFactory();
  sessionObjectFactory_->BuildRegistries();
  CreateObjects();
  SetSessionObjectFactory(sessionObjectFactory_.get());
  SetDBDatesAsText(DBDatesAsText());
}

TConvertApp::~TConvertApp() {
  if (SessionObjectFactory() == sessionObjectFactory_.get()) SetSessionObjectFactory(nullptr);
  sessionObjectFactory_.reset();
  // FreeObjects of a derived class cannot run from here (its part is gone);
  // each derived destructor frees its own objects.
}

int TConvertApp::Run() {
  int code = TApp::Run();
  DestroyInstance();  // frees this object; nothing of it is touched below
  return code;
}

}  // namespace tabulon
