#include "app/ConvertApp.h"

#include "batch/LogonBatchFileCreator.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBLogonOption.h"
#include "platform/Errors.h"
#include "session/SessionManager.h"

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
  batchFileCreator_ = std::make_unique<TLogonBatchFileCreator>();
  batchFileCreator_->SetLogonOptions(GetSourceLogonOption(), GetDestLogonOption());
  sessionManager_ = std::make_unique<TSessionManager>(batchFileCreator_.get());
  SetAppSessionManager(sessionManager_.get());
}

void TConvertApp::RefreshBatchLogonOptions() {
  if (batchFileCreator_) batchFileCreator_->SetLogonOptions(GetSourceLogonOption(), GetDestLogonOption());
}

// Out of line: the owned objects are complete only here.
TConvertApp::TConvertApp() = default;

TConvertApp::~TConvertApp() {
  if (SessionObjectFactory() == sessionObjectFactory_.get()) SetSessionObjectFactory(nullptr);
  sessionObjectFactory_.reset();
  if (AppSessionManager() == sessionManager_.get()) SetAppSessionManager(nullptr);
  sessionManager_.reset();
  batchFileCreator_.reset();
  // FreeObjects of a derived class cannot run from here (its part is gone);
  // each derived destructor frees its own objects.
}

int TConvertApp::Run() {
  int code = TApp::Run();
  DestroyInstance();  // frees this object; nothing of it is touched below
  return code;
}

}  // namespace tabulon
