/*
 * Opens and runs a database connection. Either it opens a SQLite file through one of two engine
 * function tables, the plain engine or the encrypting cipher engine, or it passes every operation
 * to a server session made by the provider named in ProviderName. Connect checks the settings and
 * the file, picks the engine by whether a key is given, and reads the catalogue at once so that
 * bad files fail at logon. api_, db_ and server_ hold the live state; attached queries in queries_
 * must give up their statements before the handle closes. ChangePassword re-keys in place, or
 * copies the database into a temporary file with the new key and moves the copy over the original.
 */
#include "dbtarget/UniConnection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/AppGlobals.h"
#include "dbtarget/sqlite/SqlEngine.h"
#include "dbtarget/sqlite/SqlStatement.h"
#include "dbtarget/UniQuery.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

bool IsMemory(const std::string& name) { return name == ":memory:"; }

// The first 16 bytes of every plain SQLite file.
bool HasPlainHeader(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[16] = {};
  // A file shorter than 16 bytes reads short and counts as having no plain header.
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  return n == sizeof head && std::equal(head, head + 16, magic);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

TUniConnection::TUniConnection() : api_(&PlainSqlEngine()) {}

TUniConnection::~TUniConnection() {
  try {
    // Errors from closing are swallowed because a destructor must not throw.
    Disconnect();
  } catch (...) {
  }
  // Queries may outlive their connection; they must not reach back into it.
  std::vector<TUniQuery*> attached(queries_.begin(), queries_.end());
  for (TUniQuery* q : attached) q->SetConnection(nullptr);
}

void TUniConnection::SetBusyTimeoutMs(int ms) {
  // A negative timeout is clamped to 0. It is applied now when open, otherwise by OpenEngine at
  // the next open.
  busyTimeoutMs_ = ms < 0 ? 0 : ms;
  if (db_) api_->busy_timeout(db_, busyTimeoutMs_);
}

std::string TUniConnection::EffectiveKey() const {
  std::string key = SpecificOptions.Value("EncryptionKey");
  // A non-empty "EncryptionKey" option wins over Password.
  return key.empty() ? Password : key;
}

void TUniConnection::CloseHandle() {
  if (!db_) return;
  api_->close(db_);
  db_ = nullptr;
}

void TUniConnection::OpenEngine(const TabSqlEngineApi& api, const std::string& key, int flags) {
  api_ = &api;
  // api_ is set before opening, so LastErrorText and CloseHandle use the engine that made the
  // handle.
  int rc = api.open(Database.c_str(), &db_, flags);
  if (rc != sqlcode::kOk) {
    // The engine may hand back a handle even when opening fails; its message is more specific than
    // the text of the bare code.
    std::string msg = db_ ? api.errmsg(db_) : api.errstr(rc);
    CloseHandle();
    throw EDatabaseError("Cannot open database " + Quoted(Database) + ": " + msg, rc);
  }
  if (!key.empty()) {
    // The key must be applied before anything reads the file, or the engine would read encrypted
    // pages as plain.
    rc = api.key(db_, key.data(), static_cast<int>(key.size()));
    if (rc != sqlcode::kOk) {
      CloseHandle();
      throw EDatabaseError("Cannot open database " + Quoted(Database) + ": the password could not be applied", rc);
    }
  }
  api.busy_timeout(db_, busyTimeoutMs_);
  // SQLite reads the file lazily: read the catalogue now, so a wrong password or a
  // file that is not a database fails here.
  try {
    TSqlStatement probe(*this, "SELECT count(*) FROM sqlite_master");
    probe.Step();
  } catch (const EDatabaseError& e) {
    int code = e.ErrorCode();
    CloseHandle();
    std::string hint = e.what();
    // "Not a database" covers three cases. A key with a plain header means the file needs no
    // password. A key without one means a wrong password or a non-database. No key means a
    // non-database or a file that needs its password.
    if (code == sqlcode::kNotADb) {
      if (!key.empty() && HasPlainHeader(Database))
        hint = "the file is not encrypted; log on without a password";
      else if (!key.empty())
        hint = "wrong password, or the file is not an encrypted database (" + hint + ")";
      else
        hint = "the file is not a database, or it is encrypted and needs its password (" + hint + ")";
    }
    throw EDatabaseError("Cannot open database " + Quoted(Database) + ": " + hint, code);
  }
}

void TUniConnection::Connect() {
  // Already connected in either mode: nothing to do.
  if (db_ || server_) return;
  if (!SameText(ProviderName, "SQLite")) {
    // A server kind: its provider, registered by the kind's classes, makes the session.
    std::string unit = ProviderName + "UniProvider";
    // "PostgreSQL" becomes the class "PostgreSQLUniProvider.TPostgreSQLUniProvider".
    std::string cls = unit + ".T" + unit;
    std::unique_ptr<TUniServerConnection> session;
    if (TRttiUtil::IsRegistered(cls)) {
      auto provider = TRttiUtil::CastTo<TUniProvider>(TRttiUtil::CreateComponentByName(cls, nullptr));
      session = provider->CreateServerConnection();
    }
    if (!session) throw EDatabaseError("Provider " + Quoted(ProviderName) + " is not supported", sqlcode::kError);
    session->Connect(*this);
    // server_ is set only after the session connects, so a failed Connect leaves Connected()
    // false.
    server_ = std::move(session);
    return;
  }
  if (Trim(Database).empty()) throw EDatabaseError("The database file name is empty", sqlcode::kCantOpen);
  bool create = SameText(SpecificOptions.Value("ForceCreateDatabase"), "True");
  // ":memory:" has no file, so the folder and file checks are skipped.
  if (!IsMemory(Database)) {
    std::string folder = ExtractFilePath(Database);
    if (!folder.empty() && !DirectoryExists(folder))
      throw EDatabaseError("Cannot open database " + Quoted(Database) + ": the folder " + Quoted(folder) +
                               " does not exist",
                           sqlcode::kCantOpen);
    if (DirectoryExists(Database))
      throw EDatabaseError("Cannot open database " + Quoted(Database) + ": it is a folder", sqlcode::kCantOpen);
    if (!create && !FileExists(Database))
      throw EDatabaseError("Cannot open database " + Quoted(Database) + ": the file does not exist",
                           sqlcode::kCantOpen);
  }
  std::string key = EffectiveKey();
  bool readOnly = SameText(SpecificOptions.Value("ReadOnly"), "True");
  // Read-only opening never adds the create flag, even with "ForceCreateDatabase".
  int flags = readOnly ? sqlcode::kOpenReadOnly : sqlcode::kOpenReadWrite | (create ? sqlcode::kOpenCreate : 0);
  // Without a window only the main thread ever uses the connection, so SQLite's
  // lock around every call (about half of the time an import spends binding)
  // buys nothing. The desktop keeps it: its SQL window runs statements on a
  // worker thread while the window goes on handling events.
  if (!AppIsGUI()) flags |= sqlcode::kOpenNoMutex;
  // This is measured before opening, because opening with create makes the file exist.
  bool empty = !IsMemory(Database) && (!FileExists(Database) || FileSize(Database) == 0);
  OpenEngine(key.empty() ? PlainSqlEngine() : CipherSqlEngine(), key, flags);
  // An empty file stays empty until something is written, and an empty file opens
  // without a password: write the first (encrypted) page now, so the file is
  // protected from the start.
  if (!key.empty() && empty && !readOnly) {
    try {
      // Any write gives the file its first page; the version number stays 0.
      ExecSQL("PRAGMA user_version = 0");
    } catch (...) {
      Disconnect();
      throw;
    }
  }
}

void TUniConnection::Disconnect() {
  if (server_) {
    std::vector<TUniQuery*> open(queries_.begin(), queries_.end());
    for (TUniQuery* q : open) q->Close();
    // server_ is emptied before the session disconnects, so the connection counts as closed even
    // when Disconnect throws.
    std::unique_ptr<TUniServerConnection> session = std::move(server_);
    session->Disconnect();
    return;
  }
  if (!db_) return;
  // Statements must be finalized before the engine lets the file go.
  std::vector<TUniQuery*> open(queries_.begin(), queries_.end());
  for (TUniQuery* q : open) q->ReleaseStatement();
  CloseHandle();
}

void TUniConnection::CheckConnected() const {
  if (!db_ && !server_) throw EDatabaseError("Connection is not open", sqlcode::kMisuse);
}

// Extended codes are cut to the primary code: busy recovery 261 & 0xff gives 5, busy.
int TUniConnection::LastErrorCode() const { return db_ ? (api_->extended_errcode(db_) & 0xff) : sqlcode::kMisuse; }

std::string TUniConnection::LastErrorText() const {
  if (!db_) return "Connection is not open";
  std::string msg = api_->errmsg(db_);
  if (LastErrorCode() == sqlcode::kBusy)
    msg += " (another connection kept it busy for more than " + std::to_string(busyTimeoutMs_) + " ms)";
  return msg;
}

void TUniConnection::RaiseLastError() const { throw EDatabaseError(LastErrorText(), LastErrorCode()); }

int64_t TUniConnection::ExecSQL(std::string_view sql) {
  if (server_) return server_->ExecSQL(sql);
  size_t tail = 0;
  // tail receives where the first statement ends.
  TSqlStatement st(*this, sql, &tail);
  // Running only the first of several statements would silently drop the rest.
  if (!TSqlStatement(*this, sql.substr(tail)).Empty())
    throw EDatabaseError("The statement text holds more than one statement", sqlcode::kMisuse);
  return st.Run();
}

void TUniConnection::StartTransaction() {
  if (server_) return server_->StartTransaction();
  ExecSQL("BEGIN");
}
void TUniConnection::Commit() {
  if (server_) return server_->Commit();
  ExecSQL("COMMIT");
}
void TUniConnection::Rollback() {
  if (server_) return server_->Rollback();
  ExecSQL("ROLLBACK");
}

bool TUniConnection::InTransaction() const {
  if (server_) return server_->InTransaction();
  // SQLite leaves autocommit mode only inside an explicit transaction.
  return db_ && api_->get_autocommit(db_) == 0;
}

std::string TUniConnection::ServerVersion() const {
  if (server_) return server_->ServerVersion();
  return db_ ? api_->libversion() : std::string();
}

std::string TUniConnection::ServerVersionFull() const {
  if (server_) return ProviderName + " " + server_->ServerVersion();
  if (!db_) return std::string();
  if (api_->hasCodec) return std::string(api_->name) + " (SQLite " + api_->libversion() + ")";
  return std::string(api_->name) + " " + api_->libversion();
}

std::string TUniConnection::CipherVersion() {
  // The static local runs the lambda once per process. It asks the cipher engine on a private
  // in-memory database that is opened and closed here.
  static const std::string version = [] {
    const TabSqlEngineApi& api = CipherSqlEngine();
    std::string text;
    TabSqlDb* db = nullptr;
    if (api.open(":memory:", &db, sqlcode::kOpenReadWrite | sqlcode::kOpenCreate) == sqlcode::kOk) {
      TabSqlStmt* st = nullptr;
      if (api.prepare(db, "PRAGMA cipher_version", -1, &st, nullptr) == sqlcode::kOk && api.step(st) == sqlcode::kRow)
        if (const unsigned char* t = api.column_text(st, 0)) text = reinterpret_cast<const char*>(t);
      if (st) api.finalize(st);
    }
    if (db) api.close(db);
    return text;
  }();
  return version;
}

std::string TUniConnection::DatabaseInfo() {
  if (server_) {
    std::string text;
    for (const auto& [caption, value] : server_->SessionInfo())
      text += (text.empty() ? "" : "\r\n") + caption + ": " + value;
    return text;
  }
  if (!db_) return std::string();
  // A pragma the engine does not know answers nothing; the line is left out.
  auto pragma = [&](const char* sql) {
    try {
      TSqlStatement st(*this, sql);
      return st.Step() ? st.Text(0) : std::string();
    } catch (const std::exception&) {
      return std::string();
    }
  };
  std::string cipher = CipherVersion();
  // Two engines live in the program; the user needs to know which one holds this file.
  std::string text = "SQLite Version: " + std::string(PlainSqlEngine().libversion()) + " (plain databases)";
  text += "\r\nSQLCipher Version: " + (cipher.empty() ? std::string("unknown") : cipher) + " (SQLite " +
          CipherSqlEngine().libversion() + ", encrypted databases)";
  text += "\r\nThis database is stored by: " + ServerVersionFull();
  if (IsMemory(Database)) {
    text += "\r\nFile: (in memory)";
  } else {
    text += "\r\nFile: " + Database;
    try {
      uint64_t bytes = FileSize(Database);
      text += "\r\nSize: " + std::to_string(bytes) + " bytes";
    } catch (const std::exception&) {
    }
  }
  std::string pageSize = pragma("PRAGMA page_size"), pages = pragma("PRAGMA page_count");
  // The page line is added only when both page size and page count are known.
  if (!pageSize.empty() && !pages.empty()) text += "\r\nPages: " + pages + " of " + pageSize + " bytes";
  std::string encoding = pragma("PRAGMA encoding");
  if (!encoding.empty()) text += "\r\nText Encoding: " + encoding;
  if (IsEncrypted()) {
    std::string how = pragma("PRAGMA cipher");
    text += "\r\nEncryption: SQLCipher" + (how.empty() ? std::string() : " " + how) + ", password protected";
  } else {
    text += "\r\nEncryption: none";
  }
  if (SameText(SpecificOptions.Value("ReadOnly"), "True")) text += "\r\nRead Only: yes";
  return text;
}

void TUniConnection::ChangePassword(const std::string& newPassword) {
  CheckConnected();
  if (IsMemory(Database)) throw EDatabaseError("An in-memory database has no password", sqlcode::kMisuse);
  if (InTransaction()) throw EDatabaseError("Cannot change the password inside a transaction", sqlcode::kMisuse);
  // Whether the file is encrypted follows from the engine that opened it.
  bool encrypted = api_->hasCodec;
  std::string oldKey = EffectiveKey();
  auto remember = [&](const std::string& key) {
    Password = key;
    // The option is updated only when present, since EffectiveKey prefers it over Password.
    if (SpecificOptions.HasName("EncryptionKey")) SpecificOptions.SetValue("EncryptionKey", key);
  };

  // Encrypted to encrypted is re-keyed in place; plain to plain needs nothing.
  if (encrypted && !newPassword.empty()) {
    int rc = api_->rekey(db_, newPassword.data(), static_cast<int>(newPassword.size()));
    if (rc != sqlcode::kOk) RaiseLastError();
    remember(newPassword);
    return;
  }
  if (!encrypted && newPassword.empty()) return;

  // Adding or removing encryption: SQLCipher copies the database into a new file
  // attached with the new key; the copy then replaces the original.
  std::string temp = Database + "-rekey";
  // Any leftover copy from an earlier attempt is removed first.
  DeleteFileAt(temp);
  Disconnect();
  try {
    // The cipher engine opens both plain and encrypted files (an empty oldKey applies no key), and
    // only it provides sqlcipher_export.
    OpenEngine(CipherSqlEngine(), oldKey, sqlcode::kOpenReadWrite | sqlcode::kOpenCreate);
    int64_t userVersion = 0;
    {
      TSqlStatement v(*this, "PRAGMA user_version");
      if (v.Step()) userVersion = v.Int64(0);
    }
    // An empty new password gives an unencrypted copy.
    ExecSQL("ATTACH DATABASE " + SqlStringLiteral(temp) + " AS rekeyed KEY " + SqlStringLiteral(newPassword));
    {
      TSqlStatement exp(*this, "SELECT sqlcipher_export('rekeyed')");
      exp.Run();
    }
    // The export does not carry the version number over, so it is set on the copy by hand.
    ExecSQL("PRAGMA rekeyed.user_version = " + std::to_string(userVersion));
    ExecSQL("DETACH DATABASE rekeyed");
    CloseHandle();
    struct stat st;
    // The copy gets the original's permission bits before it takes the original's name.
    if (::stat(Database.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
    MoveFileTo(temp, Database, true);
  } catch (...) {
    CloseHandle();
    DeleteFileAt(temp);
    try {
      // Password is still the old one here, so this reconnects to the untouched original. A
      // failure to reconnect is dropped so that the first error is what propagates.
      Connect();
    } catch (...) {
    }
    throw;
  }
  // The new key is remembered before reconnecting, so Connect picks the engine and key for the
  // rewritten file.
  remember(newPassword);
  Connect();
}

}  // namespace tabulon
