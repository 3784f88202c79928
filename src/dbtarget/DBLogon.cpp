/*
 * Builds the provider, connection, optional dialog and logon option of one kind by role class
 * name, and logs on in two phases: a load step fills the option, then the option is applied and
 * the connection opened. Failures other than EAbort become EError naming the route and the
 * database. EnsureConnected probes a live connection with the helper's test SQL and reconnects
 * when needed. Failures there go to a handler shared by every TDBLogon.
 */
#include "dbtarget/DBLogon.h"

#include "core/DBTypeUtil.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/UniQuery.h"
#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"

namespace tabulon {

namespace {

// A function-local static, so one handler serves every TDBLogon and exists before the first use;
// SetMessageHandler replaces it.
TDBLogon::MessageHandler& Handler() {
  static TDBLogon::MessageHandler handler;
  return handler;
}

// An empty handler falls back to an error line in the global log.
void ShowMessage(const std::string& message) {
  if (Handler())
    Handler()(message);
  else
    TLog::Global().Error(message);
}

// The provider class of a kind: "SQLiteUniProvider.TSQLiteUniProvider" for SQLite.
std::string ProviderClassName(const std::string& kind) {
  // Only the listed normalized kinds are renamed; any other kind is used as it stands, e.g.
  // "Sqlite" becomes "SQLite" and then "SQLiteUniProvider.TSQLiteUniProvider".
  std::string k = NormalizeDBType(kind);
  std::string p = k == "Postgres" ? "PostgreSQL"
                  : k == "Mysql"  ? "MySQL"
                  : k == "MsSql"  ? "SQLServer"
                  : k == "Sqlite" ? "SQLite"
                  : k == "Dbf" || k == "DBF" ? "DBF"
                                             : k;
  return p + "UniProvider.T" + p + "UniProvider";
}

}  // namespace

void TDBLogon::SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

std::unique_ptr<TUniConnection> TDBLogon::CreateConnection(const std::string& kind) {
  auto c = std::make_unique<TUniConnection>();
  c->LoginPrompt = false;
  c->ProviderName = DBTypeToProviderName(NormalizeDBType(kind));
  return c;
}

// The form is made only when its class is registered, and it receives the option only in that
// case; PrepareConnection runs on the still-closed connection.
TDBLogon::TDBLogon(const std::string& kind) : kind_(kind) {
  provider_ = TRttiUtil::CastTo<TUniProvider>(TRttiUtil::CreateComponentByName(ProviderClassName(kind), nullptr));
  connection_ = CreateConnection(kind);
  std::string formClass = RoleClassName(kind, "LogonForm");
  if (TRttiUtil::IsRegistered(formClass)) form_ = CreateRoleComponent<TDBLogonForm>(kind, "LogonForm");
  option_ = CreateRoleObject<TDBLogonOption>(kind, "DBLogonOption");
  if (form_) form_->SetDBLogonOption(option_.get());
  option_->PrepareConnection(*connection_);
}

// The form goes first because it holds pointers to the option and the connection; the provider
// goes last.
TDBLogon::~TDBLogon() {
  form_.reset();
  option_.reset();
  connection_.reset();
  provider_.reset();
}

// Each phase rethrows EAbort unchanged, so a cancel is not reworded. A load failure names
// loadingName_, and a connect failure names the database the option applied.
bool TDBLogon::Logon(const char* how, const std::function<void()>& load) {
  auto fail = [&](const std::string& database, const std::exception& e) {
    return EError(std::string("Can not via ") + how + " login database " + database + ". " + e.what());
  };
  try {
    load();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Settings that cannot be read (a damaged stored password): the option may not
    // have reached its database name yet.
    throw fail(loadingName_, e);
  }
  try {
    option_->ApplyToLogon(*connection_);
    connection_->Connect();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw fail(connection_->Database, e);
  }
  // The state is taken before AfterConnect, which runs whenever Connect did not throw.
  bool ok = connection_->Connected();
  option_->AfterConnect(*connection_);
  return ok;
}

bool TDBLogon::LogonByIni(const std::string& fileName, const std::string& section) {
  try {
    // The Database key is read ahead of time so that a load failure can still name the database;
    // LoadFromIni gets the unexpanded name and expands it itself.
    loadingName_ = TMyIniFile(ExpandFileName(fileName)).ReadString(section, "Database", "");
  } catch (const std::exception&) {
    loadingName_ = fileName;  // the file itself cannot be read; loading will say why
  }
  return Logon("ini", [&] { option_->LoadFromIni(fileName, section); });
}

bool TDBLogon::LogonByParams(const TNameValueList& params) {
  // There is no name to read ahead, so a load failure reads "Can not via cmd login database . "
  // followed by the reason.
  loadingName_.clear();
  return Logon("cmd", [&] { option_->LoadFromParams(params); });
}

bool TDBLogon::LogonByDialog() {
  // The program builds its target before the desktop registers the dialog (and
  // before a window can exist), so the dialog is made when first wanted.
  if (!form_) {
    std::string formClass = RoleClassName(kind_, "LogonForm");
    if (TRttiUtil::IsRegistered(formClass)) {
      form_ = CreateRoleComponent<TDBLogonForm>(kind_, "LogonForm");
      form_->SetDBLogonOption(option_.get());
    }
  }
  if (!form_) throw EError("No logon dialog in this build");
  form_->SetConnection(connection_.get());
  form_->SetFormUseMode(fumSingleLogon);
  form_->ShowModal();
  // The dialog connects by itself, so the result is simply the connection state once it closes,
  // cancelled or not.
  bool ok = connection_->Connected();
  option_->AfterConnect(*connection_);
  return ok;
}

void TDBLogon::Logoff() { connection_->Disconnect(); }

bool TDBLogon::EnsureConnected() {
  // A helper is created by role name on each call, only to get its test statement.
  std::string test = CreateRoleObject<TDBHelper>(kind_, "DBHelper")->GetTestSql();
  bool connected = connection_->Connected();
  // The probe runs only on a connection that claims to be open; any exception from it counts as
  // disconnected.
  if (!test.empty() && connected) {
    try {
      TUniQuery q(connection_.get());
      q.SetSQL(test);
      q.Open();
    } catch (const std::exception&) {
      connected = false;
    }
  }
  if (!connected) {
    // A reconnect failure is reported, not thrown, and the final state is returned.
    try {
      connection_->Disconnect();
      connection_->Connect();
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  }
  return connection_->Connected();
}

}  // namespace tabulon
