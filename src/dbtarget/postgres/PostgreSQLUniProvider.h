// TPostgreSQLUniProvider and TPgConnection (they travel together): the
// PostgreSQL provider of the data-access layer and its session with the server,
// over libpq. The connection's settings map to libpq's keywords: Server -> host,
// Port -> port, Database -> dbname, Username -> user, Password -> password, and
// the specific options "SSLMode", "ApplicationName" and "Schema". What is not
// given is left to libpq, which reads its environment (PGHOST, PGPASSWORD,
// PGSERVICE …) and ~/.pgpass.
//
// Design note: every message that leaves this unit passes through Scrub, so a
// password never reaches a log, a summary or the screen, even where the server
// or libpq would quote the connection string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbtarget/UniConnection.h"

struct pg_conn;
struct pg_cancel;
struct pg_result;

namespace tabulon {

// Where the first statement of `sql` ends (just after its ";", or the end), with
// PostgreSQL's quoting: '…' ('' inside), E'…' (backslash escapes), "…",
// $tag$…$tag$, nested /* */ comments and -- comments. hasCode is false when the
// piece holds only blanks and comments.
size_t PgStatementEnd(std::string_view sql, bool& hasCode);

// The field type a column of a PostgreSQL type (its oid) is read and written as.
TFieldType FieldTypeOfPgType(unsigned oid);

class TPostgreSQLUniProvider : public TUniProvider {
 public:
  using TUniProvider::TUniProvider;
  std::string GetProviderName() const override { return "PostgreSQL"; }
  std::unique_ptr<TUniServerConnection> CreateServerConnection() const override;
};

// The error codes this session gives its EDatabaseError (SQLite's numbers, which
// the rest of the layer knows): a statement the server refused, a session that
// is gone, a statement cancelled.
namespace pgcode {
inline constexpr int kRefused = 1;     // the statement failed; the session goes on
inline constexpr int kInterrupt = 9;   // cancelled (Ctrl+C, a statement timeout)
inline constexpr int kConnection = 10; // the server is gone or the session broke
}  // namespace pgcode

class TPgConnection : public TUniServerConnection {
 public:
  TPgConnection() = default;
  ~TPgConnection() override;
  TPgConnection(const TPgConnection&) = delete;
  TPgConnection& operator=(const TPgConnection&) = delete;

  // Fails with libpq's first message line (the password removed).
  void Connect(const TUniConnection& settings) override;
  void Disconnect() override;
  int64_t ExecSQL(std::string_view sql) override;
  void Query(std::string_view sql, TUniServerResult& result) override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;
  std::string ServerVersion() const override;
  void Cancel() override;
  size_t StatementEnd(std::string_view sql, bool& hasCode) const override;

  // A statement with $1 … $n parameters as texts (nullptr for NULL); answers the
  // rows it changed. Fails as ExecSQL fails.
  int64_t ExecParams(const std::string& sql, const std::vector<const char*>& values,
                     const std::vector<int>& lengths);
  // Runs a statement that answers rows, with parameters (see ExecParams).
  void QueryParams(const std::string& sql, const std::vector<std::string>& values, TUniServerResult& result);
  // BEGIN, savepoints and rollbacks to them are queued so (see the base).
  void SendWithNext(std::string sql, TServerParams values = {}) override;
  int64_t ExecParamsSQL(std::string_view sql, const TServerParams& values, TUniServerResult* result) override;
  std::string CurrentSchema() const override { return schema_; }
  // "Server", "Host", "Port", "Database", "User", "Server encoding", "Client
  // encoding", "SSL" and "Schema", as libpq and the server report them.
  std::vector<std::pair<std::string, std::string>> SessionInfo() const override;

  // Streams `data` (COPY text format, one line per row) with `copySql`
  // ("COPY … FROM STDIN"). On failure the line of `data` the server names in
  // its message (1-based) is set in failedLine (0 when it names none).
  void Copy(const std::string& copySql, const std::string& data, int64_t& failedLine);

  // True while the session works (false once the server went away).
  bool Alive() const;
  // The schema unqualified names resolve to: the "Schema" option, or the first
  // schema of the server's search path.
  const std::string& Schema() const { return schema_; }
  // A name as an identifier: in double quotes, inner double quotes doubled.
  static std::string QuoteIdent(std::string_view name);
  // Removes the password from a message.
  std::string Scrub(std::string text) const;

 private:
  [[noreturn]] void Fail(const std::string& message);
  // Waits for a statement sent (PQsend…, `sent` its answer) and answers its last
  // result, or its first error; nullptr when it could not be sent.
  struct pg_result* Send(int sent);
  struct pg_result* Collect();
  // `sql` behind the statements queued by SendWithNext, as one text (the queue
  // emptied); queued statements with parameters are sent before, on their own.
  std::string WithQueued(std::string_view sql);
  // The queued statements and then `sql` (when given) with its parameters in
  // one pipeline: the last statement's result, or the first error; nullptr when
  // nothing could be sent.
  struct pg_result* SendPipelined(const char* sql, int count, const char* const* values, const int* lengths);
  struct TQueued {
    std::string Sql;
    TServerParams Values;
  };
  [[noreturn]] void FailResult(void* result);

  pg_conn* conn_ = nullptr;
  pg_cancel* cancel_ = nullptr;
  std::string password_;
  std::string schema_;
  bool stopCancelled_ = false;  // a statement was cancelled after a stop signal
  std::vector<TQueued> queued_;  // see SendWithNext
  bool beginQueued_ = false;     // BEGIN is among them: a transaction is open
  bool queuedValues_ = false;    // one of them has parameters
};

}  // namespace tabulon
