#include "app/DBConvertApp.h"

#include <cstdio>

#include "cmdline/CmdLineProcessor.h"
#include "core/AppGlobals.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/UniConnection.h"
#include "platform/Errors.h"

namespace tabulon {

TDBConvertApp& TDBConvertApp::Instance() {
  auto* app = Exists() ? dynamic_cast<TDBConvertApp*>(&TApp::Instance()) : nullptr;
  if (!app) throw EError("TDBConvertApp not create.");
  return *app;
}

TDBConvertApp::~TDBConvertApp() { FreeObjects(); }

void TDBConvertApp::SetSourceDBType() { sourceDBType_ = ExpandDBTypeAbbrev(kSourceDBToken); }

void TDBConvertApp::SetDestDBType() { destDBType_ = ExpandDBTypeAbbrev(kDestDBToken); }

void TDBConvertApp::CreateObjects() {
  SetSourceDBType();
  SetDestDBType();
  if (!sourceDBType_.empty()) sourceDB_ = std::make_unique<TDBObjectFactory>(sourceDBType_);
  if (!IsSameDB() && !destDBType_.empty()) destDB_ = std::make_unique<TDBObjectFactory>(destDBType_);
  sourceConvert_ = std::make_unique<TDBConvertObjectFactory>();
  destConvert_ = std::make_unique<TDBConvertObjectFactory>();
  // Each conversion factory works on the connection of its database factory.
  if (sourceDB_) sourceConvert_->SetConnection(&sourceDB_->Connection());
  if (DestDBObjectFactory()) destConvert_->SetConnection(&DestDBObjectFactory()->Connection());
  tabulon::SetSourceDBObjectFactory(sourceDB_.get());
  tabulon::SetDestDBObjectFactory(DestDBObjectFactory());
  tabulon::SetSourceConvertObjectFactory(sourceConvert_.get());
  tabulon::SetDestConvertObjectFactory(destConvert_.get());
}

void TDBConvertApp::FreeObjects() {
  if (tabulon::DestDBObjectFactory() == DestDBObjectFactory()) tabulon::SetDestDBObjectFactory(nullptr);
  if (tabulon::SourceDBObjectFactory() == sourceDB_.get()) tabulon::SetSourceDBObjectFactory(nullptr);
  if (tabulon::SourceConvertObjectFactory() == sourceConvert_.get()) tabulon::SetSourceConvertObjectFactory(nullptr);
  if (tabulon::DestConvertObjectFactory() == destConvert_.get()) tabulon::SetDestConvertObjectFactory(nullptr);
  sourceDB_.reset();
  destDB_.reset();
  sourceConvert_.reset();
  destConvert_.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const {
  return SourceDBObjectFactory() ? &SourceDBObjectFactory()->Logon().LogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
  return DestDBObjectFactory() ? &DestDBObjectFactory()->Logon().LogonOption() : nullptr;
}

bool TDBConvertApp::ExecuteCommandLine() {
  TDBConvertCmdLineProcessor processor(TApp::Arguments());
  processor.SetSessionFactory(GetSessionObjectFactory());
  processor.SetSourceDBObjectFactory(SourceDBObjectFactory());
  processor.SetDestDBObjectFactory(DestDBObjectFactory());
  processor.SetSourceConvertObjectFactory(SourceConvertObjectFactory());
  processor.SetDestConvertObjectFactory(DestConvertObjectFactory());
  bool result = processor.Execute();
  ExitCode = processor.ExitCode();
  return result;
}

std::string TDBConvertApp::GetSystemInfo() const { return TConvertApp::GetSystemInfo(); }

std::string TDBConvertApp::GetSourceDBInfo() const { return std::string(); }

std::string TDBConvertApp::GetDestDBInfo() const { return std::string(); }

}  // namespace tabulon
