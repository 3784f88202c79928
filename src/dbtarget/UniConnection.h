// The data-access connection of the database target. For SQLite: one database
// file, opened either by the system SQLite (no password) or by the renamed
// SQLCipher copy (a password, or the "EncryptionKey" option, is given). For a
// server kind: the provider named by ProviderName makes a TUniServerConnection
// that serves the same operations (dbtarget/postgres for PostgreSQL). Queries
// (UniQuery.h), scripts (UniScript.h) and catalogue reads run over it.
//
// Design note: the two engines are reached through one function table
// (SqlEngineApi.h), so every statement path is written once. Opening checks the
// file at once (SQLite itself opens lazily), so a wrong password, a file that is
// not a database or a missing folder fail at logon with a clear message instead
// of at the first statement.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FieldType.h"
#include "core/RttiUtil.h"
#include "dbtarget/sqlite/SqlEngineApi.h"
#include "platform/Errors.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TUniQuery;

// A failure reported by the database engine; the message is the engine's own text
// (with a short hint where the engine's words are known to mislead).
class EDatabaseError : public EError {
 public:
  EDatabaseError(const std::string& message, int errorCode) : EError(message), errorCode_(errorCode) {}
  // SQLite's primary result code (5 busy, 8 read-only, 26 not a database …).
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

// The connection was lost after a COMMIT had gone out and before its answer
// came: the server may have kept the transaction or not.
class ECommitOutcomeUnknown : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

class TUniConnection;

// A query's whole result from a server connection: column names, and per row one
// text per column (no value for NULL).
struct TUniServerResult {
  std::vector<std::string> Names;
  std::vector<TFieldType> Types;  // per column, the server's type as a field type
  int64_t RowsAffected = 0;       // what the statement changed
  std::vector<std::vector<std::optional<std::string>>> Rows;
};

// The values of a statement's parameters $1 … $n as texts; no value: NULL.
using TServerParams = std::vector<std::optional<std::string>>;

// The session with a database server behind a TUniConnection. Failures raise
// EDatabaseError with the server's message (a password never in it).
class TUniServerConnection {
 public:
  virtual ~TUniServerConnection() = default;
  // Opens the session with the connection's settings (Server, Port, Database,
  // Username, Password, SpecificOptions).
  virtual void Connect(const TUniConnection& settings) = 0;
  virtual void Disconnect() = 0;
  // One statement; answers the rows it changed.
  virtual int64_t ExecSQL(std::string_view sql) = 0;
  // One statement with its rows.
  virtual void Query(std::string_view sql, TUniServerResult& result) = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;
  virtual std::string ServerVersion() const = 0;
  // Asks the server to cancel the statement running now.
  virtual void Cancel() = 0;
  // Where the first statement of a script text ends: just after its ";" (or at
  // the end), by the server's own quoting rules. hasCode is false when the piece
  // holds only blanks and comments.
  virtual size_t StatementEnd(std::string_view sql, bool& hasCode) const = 0;
  // One statement with parameters; answers the rows it changed and, given
  // `result`, its rows.
  virtual int64_t ExecParamsSQL(std::string_view sql, const TServerParams& values, TUniServerResult* result) = 0;
  // Queues one statement (with its parameters) that answers nothing the caller
  // needs, to go in front of the next statement sent, in the same round trip; a
  // failure among them is that statement's failure.
  virtual void SendWithNext(std::string sql, TServerParams values) = 0;
  // The schema unqualified names are found and created in.
  virtual std::string CurrentSchema() const = 0;
  // What the session is connected to, as caption and value pairs in the order
  // to show them (server, host, database, user, encoding, encryption …); never
  // the password.
  virtual std::vector<std::pair<std::string, std::string>> SessionInfo() const { return {}; }
};

// The provider object of a database kind; the connection names its provider.
class TUniProvider : public TComponent {
 public:
  using TComponent::TComponent;
  virtual std::string GetProviderName() const = 0;
  // The session of a server kind; nullptr for SQLite, which the connection serves
  // itself.
  virtual std::unique_ptr<TUniServerConnection> CreateServerConnection() const { return nullptr; }
};

// The SQLite provider ("SQLite").
class TSQLiteUniProvider : public TUniProvider {
 public:
  using TUniProvider::TUniProvider;
  std::string GetProviderName() const override { return "SQLite"; }
};

class TUniConnection : public TObject {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 5000;

  TUniConnection();
  ~TUniConnection() override;
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  // Settings; changing them while connected takes effect at the next Connect.
  std::string ProviderName;
  std::string Database;  // the database file path (":memory:" for a private in-memory database)
  std::string Password;  // empty: a plain file; otherwise the file's encryption password
  std::string Username;  // unused by SQLite; part of the connection's display name
  std::string Server;    // unused by SQLite
  int Port = 0;          // unused by SQLite
  bool LoginPrompt = false;
  // Provider-specific options (name=value, names without regard to case):
  //  "ForceCreateDatabase" = "True": create the file when it is missing (else that fails);
  //  "ReadOnly" = "True": open the file for reading only;
  //  "EncryptionKey": the password, when not empty it wins over Password;
  //  "EncryptionAlgorithm": recorded only; every algorithm name opens SQLCipher's
  //    standard format, so the first name tried opens any encrypted file;
  //  "UseUnicode", "Direct", "NativeDate": recorded only (texts are always UTF-8).
  TNameValueList SpecificOptions;

  // How long a statement waits for another connection's lock before it fails.
  int BusyTimeoutMs() const { return busyTimeoutMs_; }
  void SetBusyTimeoutMs(int ms);

  // Opens the database. Fails with EDatabaseError naming the file when: the
  // provider is not "SQLite"; the name is empty; its folder does not exist; the file
  // does not exist and "ForceCreateDatabase" is not "True"; the engine cannot open
  // it; it is not a database; the password is wrong; a password is given for a plain
  // file. Nothing is left open after a failure. Connecting twice is harmless.
  void Connect();
  // Closes the database: queries on it lose their prepared statements; an open
  // transaction is rolled back by the engine.
  void Disconnect();
  bool Connected() const { return db_ != nullptr || server_ != nullptr; }
  void SetConnected(bool value) { value ? Connect() : Disconnect(); }

  // True when the open database is handled by the encrypting engine.
  bool IsEncrypted() const { return db_ && api_->hasCodec; }
  // The server session when the provider is a server kind's (else nullptr).
  TUniServerConnection* ServerSession() const { return server_.get(); }

  // Runs one statement without parameters; answers the rows it changed. A text of
  // several statements is refused before anything runs (use TUniScript).
  int64_t ExecSQL(std::string_view sql);

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // The version text of the engine serving the open database ("3.40.1"); empty
  // when not connected.
  std::string ServerVersion() const;
  // "SQLite 3.40.1" or "SQLCipher (SQLite 3.15.2)"; empty when not connected.
  std::string ServerVersionFull() const;
  // The SQLCipher release linked in ("3.4.1"), asked once per process; empty when
  // its engine cannot tell.
  static std::string CipherVersion();
  // The open database in lines joined by CR LF: both engines' versions, the file,
  // its size, and whether (and how) it is encrypted; empty when not connected.
  std::string DatabaseInfo();

  // Changes the password of the open database file: re-keys an encrypted file,
  // encrypts a plain one (new password not empty) or decrypts an encrypted one (new
  // password empty). The file is rewritten beside the original and renamed over it,
  // so a failure leaves the original untouched. Reconnects with the new password.
  void ChangePassword(const std::string& newPassword);

  // For the query, script and catalogue code of this layer.
  const TabSqlEngineApi& Engine() const { return *api_; }
  TabSqlDb* Handle() const { return db_; }
  // Raises EDatabaseError unless connected: "Connection is not open".
  void CheckConnected() const;
  // The engine's last message on this connection, with a hint for a busy database.
  std::string LastErrorText() const;
  int LastErrorCode() const;
  [[noreturn]] void RaiseLastError() const;

  void AttachQuery(TUniQuery* query) { queries_.insert(query); }
  void DetachQuery(TUniQuery* query) { queries_.erase(query); }

 private:
  std::string EffectiveKey() const;
  void OpenEngine(const TabSqlEngineApi& api, const std::string& key, int flags);
  void CloseHandle();

  const TabSqlEngineApi* api_;
  TabSqlDb* db_ = nullptr;
  std::unique_ptr<TUniServerConnection> server_;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
  std::set<TUniQuery*> queries_;
};

}  // namespace tabulon
