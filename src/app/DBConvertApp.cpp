/*
 * Builds and owns the database side of a conversion application: a database factory for the source
 * kind and one for the target kind, plus a conversion factory per side wired to its database
 * factory's connection. CreateObjects makes the objects and publishes them through the
 * process-wide accessors. FreeObjects withdraws only the accessors that still point at these
 * objects before freeing them. UseDestDBType later swaps the target factory while keeping the
 * conversion factory, accessor and batch logon options in step.
 */
#include "app/DBConvertApp.h"

#include <cstdio>

#include "cmdline/CmdLineProcessor.h"
#include "cmdline/ImportCommand.h"
#include "core/AppGlobals.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/UniConnection.h"
#include "platform/Errors.h"

namespace tabulon {

// Answers only when the application object is a TDBConvertApp; no object, or one of another class,
// raises EError.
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
  // An empty kind means no factory; TGranary clears the source kind, so its source factory and
  // source logon option stay null.
  if (!sourceDBType_.empty()) sourceDB_ = std::make_unique<TDBObjectFactory>(sourceDBType_);
  // With IsSameDB the target shares the source factory through DestDBObjectFactory, so no second
  // factory is made.
  if (!IsSameDB() && !destDBType_.empty()) destDB_ = std::make_unique<TDBObjectFactory>(destDBType_);
  // Both conversion factories are made even without any database, so their accessors are non-null
  // after this call.
  sourceConvert_ = std::make_unique<TDBConvertObjectFactory>();
  destConvert_ = std::make_unique<TDBConvertObjectFactory>();
  // Each conversion factory works on the connection of its database factory.
  if (sourceDB_) sourceConvert_->SetConnection(&sourceDB_->Connection());
  // Uses DestDBObjectFactory rather than destDB_ so that a shared source factory also gives the
  // target converter its connection.
  if (DestDBObjectFactory()) destConvert_->SetConnection(&DestDBObjectFactory()->Connection());
  tabulon::SetSourceDBObjectFactory(sourceDB_.get());
  tabulon::SetDestDBObjectFactory(DestDBObjectFactory());
  tabulon::SetSourceConvertObjectFactory(sourceConvert_.get());
  tabulon::SetDestConvertObjectFactory(destConvert_.get());
}

void TDBConvertApp::FreeObjects() {
  // Clears an accessor only while it still points at this object's factory, leaving one published
  // by others alone; the accessors go null before the objects below are freed.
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
  // Null when the side has no factory; Initialize hands that null on to the batch file creator.
  return SourceDBObjectFactory() ? &SourceDBObjectFactory()->Logon().LogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
  return DestDBObjectFactory() ? &DestDBObjectFactory()->Logon().LogonOption() : nullptr;
}

TDBObjectFactory* TDBConvertApp::UseDestDBType(const std::string& kind) {
  // A shared source and target has no separate target factory to replace, so nothing changes and
  // the answer is null.
  if (IsSameDB()) return nullptr;
  // Builds the new factory first, so a throwing construction leaves the old factory and all
  // accessors as they were.
  auto factory = std::make_unique<TDBObjectFactory>(kind);
  // Clears the accessor before the move below frees the old factory, so it never points at a freed
  // object.
  if (tabulon::DestDBObjectFactory() == destDB_.get()) tabulon::SetDestDBObjectFactory(nullptr);
  destDB_ = std::move(factory);
  destDBType_ = kind;
  // The conversion factory must follow, or it would keep the freed factory's connection.
  destConvert_->SetConnection(&destDB_->Connection());
  tabulon::SetDestDBObjectFactory(destDB_.get());
  // The old factory's logon option is gone with it.
  RefreshBatchLogonOptions();
  return destDB_.get();
}

bool TDBConvertApp::ExecuteCommandLine() {
  const std::vector<std::string>& args = TApp::Arguments();
  // "tabulon import ...": the one-command import, with a syntax of its own.
  std::unique_ptr<TDBConvertCmdLineProcessor> made;
  // Only a first argument of exactly "import" selects the import syntax, and that word is dropped:
  // "import a.csv" hands on {"a.csv"}.
  if (!args.empty() && args[0] == "import")
    made = std::make_unique<TImportCmdLineProcessor>(std::vector<std::string>(args.begin() + 1, args.end()));
  else
    made = std::make_unique<TDBConvertCmdLineProcessor>(args);
  TDBConvertCmdLineProcessor& processor = *made;
  // Lets the processor switch the target kind while it parses; the callback answers the new
  // factory, or null when source and target are shared.
  processor.OnTargetKind = [this](const std::string& kind) { return UseDestDBType(kind); };
  processor.SetSessionFactory(GetSessionObjectFactory());
  processor.SetSourceDBObjectFactory(SourceDBObjectFactory());
  processor.SetDestDBObjectFactory(DestDBObjectFactory());
  processor.SetSourceConvertObjectFactory(SourceConvertObjectFactory());
  processor.SetDestConvertObjectFactory(DestConvertObjectFactory());
  bool result = processor.Execute();
  // The processor's exit status becomes the application's whether or not Execute succeeded.
  ExitCode = processor.ExitCode();
  return result;
}

namespace {

// A missing factory and an unconnected one both give null, so that side contributes no text.
TUniConnection* ConnectedOf(TDBObjectFactory* factory) {
  return factory && factory->Connection().Connected() ? &factory->Connection() : nullptr;
}

// The engine's version; an encrypted file names the cipher release too, since
// that engine's SQLite is an older one.
std::string VersionText(const TUniConnection& c) {
  std::string text = c.ServerVersion();
  if (c.IsEncrypted()) {
    std::string cipher = TUniConnection::CipherVersion();
    // An empty cipher version still adds " (SQLCipher)", without a stray space before the
    // parenthesis.
    text += " (SQLCipher" + (cipher.empty() ? std::string() : " " + cipher) + ")";
  }
  return text;
}

std::string DBInfo(TDBObjectFactory* factory) {
  TUniConnection* c = ConnectedOf(factory);
  if (!c) return std::string();
  return "DB Type: " + factory->GetDBType() + "\r\nVersion: " + VersionText(*c) + "\r\n" + c->DatabaseInfo();
}

}  // namespace

std::string TDBConvertApp::GetSystemInfo() const {
  // Appends one version line per connected side after the base text; an unconnected side adds
  // nothing.
  std::string text = TConvertApp::GetSystemInfo();
  if (TUniConnection* c = ConnectedOf(SourceDBObjectFactory())) text += "\r\nSource DB Version: " + VersionText(*c);
  if (TUniConnection* c = ConnectedOf(DestDBObjectFactory())) text += "\r\nDest DB Version: " + VersionText(*c);
  return text;
}

std::string TDBConvertApp::GetSourceDBInfo() const { return DBInfo(SourceDBObjectFactory()); }

std::string TDBConvertApp::GetDestDBInfo() const { return DBInfo(DestDBObjectFactory()); }

}  // namespace tabulon
