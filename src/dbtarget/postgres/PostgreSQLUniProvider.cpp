#include "dbtarget/postgres/PostgreSQLUniProvider.h"

#include <libpq-fe.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/StopSignals.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// libpq's messages have lines ending in LF; the system's messages join lines
// with CR LF.
std::string ToCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class TResult {
 public:
  explicit TResult(PGresult* r) : r_(r) {}
  ~TResult() { PQclear(r_); }
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;
  PGresult* get() const { return r_; }
  PGresult* release() {
    PGresult* r = r_;
    r_ = nullptr;
    return r;
  }

 private:
  PGresult* r_;
};

bool Succeeded(PGresult* r) {
  ExecStatusType s = PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN || s == PGRES_EMPTY_QUERY;
}

int64_t ChangedRows(PGresult* r) {
  const char* n = PQcmdTuples(r);
  return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

void TakeRows(PGresult* r, TUniServerResult& result) {
  result.RowsAffected = ChangedRows(r);
  result.Names.clear();
  result.Types.clear();
  result.Rows.clear();
  const int columns = PQnfields(r);
  const int rows = PQntuples(r);
  for (int c = 0; c < columns; ++c) {
    result.Names.emplace_back(PQfname(r, c));
    result.Types.push_back(FieldTypeOfPgType(static_cast<unsigned>(PQftype(r, c))));
  }
  result.Rows.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    std::vector<std::optional<std::string>> row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
      if (!PQgetisnull(r, i, c))
        row[static_cast<size_t>(c)].emplace(PQgetvalue(r, i, c), static_cast<size_t>(PQgetlength(r, i, c)));
    result.Rows.push_back(std::move(row));
  }
}

}  // namespace

size_t PgStatementEnd(std::string_view sql, bool& hasCode) {
  hasCode = false;
  const size_t n = sql.size();
  auto isIdent = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  size_t i = 0;
  while (i < n) {
    char c = sql[i];
    if (c == ';') return i + 1;
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i + 2);
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      int depth = 1;
      i += 2;
      while (i < n && depth > 0) {
        if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      ++i;
      continue;
    }
    hasCode = true;
    // E'…': backslash escapes (a word ending in E before the quote is no prefix).
    if ((c == 'E' || c == 'e') && i + 1 < n && sql[i + 1] == '\'' && (i == 0 || !isIdent(sql[i - 1]))) {
      i += 2;
      while (i < n) {
        if (sql[i] == '\\') {
          i += 2;
        } else if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') {
            i += 2;
          } else {
            ++i;
            break;
          }
        } else {
          ++i;
        }
      }
      continue;
    }
    if (c == '\'' || c == '"') {
      // A doubled quote stays inside; the scan simply reopens.
      size_t end = sql.find(c, i + 1);
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    if (c == '$' && (i == 0 || !isIdent(sql[i - 1]))) {
      // $tag$ … $tag$ (tag empty or an identifier not starting with a digit).
      size_t j = i + 1;
      while (j < n && isIdent(sql[j]) && !(j == i + 1 && sql[j] >= '0' && sql[j] <= '9')) ++j;
      if (j < n && sql[j] == '$') {
        std::string_view tag = sql.substr(i, j - i + 1);
        size_t end = sql.find(tag, j + 1);
        i = end == std::string_view::npos ? n : end + tag.size();
        continue;
      }
    }
    if (isIdent(c)) {
      while (i < n && (isIdent(sql[i]) || sql[i] == '$')) ++i;
      continue;
    }
    ++i;
  }
  return n;
}

TFieldType FieldTypeOfPgType(unsigned oid) {
  switch (oid) {
    case 16: return ftBoolean;      // boolean
    case 17: return ftBlob;         // bytea
    case 20: return ftLargeint;     // bigint
    case 21: return ftSmallint;     // smallint
    case 23: return ftInteger;      // integer
    case 26: return ftLargeint;     // oid
    case 700:                       // real
    case 701:                       // double precision
    case 1700: return ftFloat;      // numeric
    case 790: return ftCurrency;    // money
    case 18:                        // "char"
    case 19:                        // name
    case 1042:                      // character
    case 1043: return ftString;     // character varying
    case 25:                        // text
    case 114:                       // json
    case 3802:                      // jsonb
    case 142: return ftMemo;        // xml
    case 1082: return ftDate;       // date
    case 1083:                      // time
    case 1266: return ftTime;       // time with time zone
    case 1114: return ftDateTime;   // timestamp
    case 1184: return ftTimeStamp;  // timestamp with time zone
    case 2950: return ftGuid;       // uuid
    default: return ftString;       // read and written as text
  }
}

std::unique_ptr<TUniServerConnection> TPostgreSQLUniProvider::CreateServerConnection() const {
  return std::make_unique<TPgConnection>();
}

TPgConnection::~TPgConnection() { Disconnect(); }

std::string TPgConnection::QuoteIdent(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string TPgConnection::Scrub(std::string text) const {
  if (password_.empty()) return text;
  // On after each replacement: a password such as "*" is part of its own mask.
  for (size_t at = 0; (at = text.find(password_, at)) != std::string::npos; at += 3) text.replace(at, password_.size(), "***");
  return text;
}

void TPgConnection::Fail(const std::string& message) {
  int code = Alive() ? pgcode::kRefused : pgcode::kConnection;
  throw EDatabaseError(ToCrLf(Scrub(TrimEnd(message))), code);
}

void TPgConnection::FailResult(void* result) {
  PGresult* r = static_cast<PGresult*>(result);
  std::string message = r ? PQresultErrorMessage(r) : std::string();
  if (TrimEnd(message).empty()) message = conn_ ? PQerrorMessage(conn_) : "no connection";
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // query_canceled (Ctrl+C, statement_timeout), lock_not_available (lock_timeout),
  // a deadlock: the statement was stopped, not the row refused.
  bool stopped = state && (std::strcmp(state, "57014") == 0 || std::strcmp(state, "55P03") == 0 ||
                           std::strcmp(state, "40P01") == 0);
  int code = !Alive() ? pgcode::kConnection : stopped ? pgcode::kInterrupt : pgcode::kRefused;
  // 57P01-57P03: the server shuts down or cannot take the session any more.
  if (state && std::strncmp(state, "57P", 3) == 0) code = pgcode::kConnection;
  PQclear(r);
  throw EDatabaseError(ToCrLf(Scrub(TrimEnd(message))), code);
}

void TPgConnection::Connect(const TUniConnection& s) {
  Disconnect();
  std::vector<std::string> keys, values;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;  // left to libpq's environment and files
    keys.emplace_back(key);
    values.push_back(value);
  };
  add("host", Trim(s.Server));
  add("port", s.Port > 0 ? std::to_string(s.Port) : std::string());
  add("dbname", Trim(s.Database));
  add("user", Trim(s.Username));
  add("password", s.Password);
  add("sslmode", Trim(s.SpecificOptions.Value("SSLMode")));
  std::string app = Trim(s.SpecificOptions.Value("ApplicationName"));
  add("application_name", app.empty() ? std::string("tabulon") : app);
  add("client_encoding", "UTF8");
  std::vector<const char*> k, v;
  for (size_t i = 0; i < keys.size(); ++i) {
    k.push_back(keys[i].c_str());
    v.push_back(values[i].c_str());
  }
  k.push_back(nullptr);
  v.push_back(nullptr);
  password_ = s.Password;
  PGconn* c = PQconnectdbParams(k.data(), v.data(), 0);
  if (!c) throw EDatabaseError("out of memory", pgcode::kConnection);
  if (PQstatus(c) != CONNECTION_OK) {
    // A password from the environment or ~/.pgpass is scrubbed too.
    std::string used = PQpass(c) ? PQpass(c) : "";
    if (!used.empty()) password_ = used;
    std::string message = Scrub(TrimEnd(PQerrorMessage(c)));
    PQfinish(c);
    password_.clear();
    // One line: libpq tells each address it tried on a line of its own.
    std::string line;
    for (char ch : message) {
      if (ch == '\t') ch = ' ';  // libpq indents its hint lines with a tab
      if (ch == '\n') {
        if (!line.empty() && line.back() != ' ') line += "; ";
      } else if (ch != '\r' && !(ch == ' ' && !line.empty() && line.back() == ' ')) {
        line += ch;
      }
    }
    throw EDatabaseError(Trim(line), pgcode::kConnection);
  }
  if (const char* used = PQpass(c); used && *used) password_ = used;
  conn_ = c;
  cancel_ = PQgetCancel(conn_);
  // The schema unqualified names go to: the one asked for, first in the path.
  std::string schema = Trim(s.SpecificOptions.Value("Schema"));
  try {
    if (!schema.empty()) {
      TUniServerResult exists;
      QueryParams("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1", {schema}, exists);
      if (exists.Rows.empty()) throw EDatabaseError("schema \"" + schema + "\" does not exist", pgcode::kRefused);
      ExecSQL("SET search_path TO " + QuoteIdent(schema) + ", public");
    }
    TUniServerResult current;
    Query("SELECT current_schema()", current);
    schema_ = !current.Rows.empty() && current.Rows[0][0] ? *current.Rows[0][0] : std::string("public");
  } catch (...) {
    Disconnect();
    throw;
  }
}

PGresult* TPgConnection::Send(int sent) {
  if (!sent) return nullptr;  // FailResult reports the session's message
  return Collect();
}

PGresult* TPgConnection::Collect() {
  using Clock = std::chrono::steady_clock;
  PGresult* last = nullptr;
  bool cancelled = false;
  Clock::time_point stopSeen{};
  for (;;) {
    while (PQisBusy(conn_)) {
      pollfd p{PQsocket(conn_), POLLIN, 0};
      ::poll(&p, 1, StopSignal() != 0 ? 50 : 100);
      if (!PQconsumeInput(conn_)) break;  // the session broke: PQgetResult says how
      // After Ctrl+C the run stops between rows and commits what it wrote; a
      // statement still running half a second later waits for something (a
      // lock, a slow server) and is cancelled on the server.
      // Once one statement had to be cancelled, the next that waits is too.
      if (StopSignal() != 0 && !cancelled) {
        if (stopSeen == Clock::time_point{})
          stopSeen = Clock::now();
        if (stopCancelled_ || Clock::now() - stopSeen > std::chrono::milliseconds(400)) {
          Cancel();
          cancelled = stopCancelled_ = true;
        }
      }
    }
    PGresult* r = PQgetResult(conn_);
    if (!r) break;
    ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT) {
      PQclear(last);
      return r;  // the caller goes on with the copy
    }
    // As PQexec: the last result, but the first error wins.
    if (last && PQresultStatus(last) == PGRES_FATAL_ERROR) {
      PQclear(r);
    } else {
      PQclear(last);
      last = r;
    }
  }
  return last;
}

void TPgConnection::Disconnect() {
  queued_.clear();
  beginQueued_ = queuedValues_ = false;
  if (cancel_) PQfreeCancel(cancel_);
  cancel_ = nullptr;
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

bool TPgConnection::Alive() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

void TPgConnection::Cancel() {
  if (!cancel_) return;
  char buffer[256];
  PQcancel(cancel_, buffer, sizeof buffer);
}

void TPgConnection::SendWithNext(std::string sql, TServerParams values) {
  if (sql == "BEGIN") beginQueued_ = true;
  if (!values.empty()) queuedValues_ = true;
  queued_.push_back({std::move(sql), std::move(values)});
}

std::string TPgConnection::WithQueued(std::string_view sql) {
  if (queuedValues_) {
    // A text of several statements takes no parameters: these go first.
    PGresult* r = SendPipelined(nullptr, 0, nullptr, nullptr);
    if (!r || !Succeeded(r)) FailResult(r);
    PQclear(r);
  }
  std::string text;
  for (const TQueued& q : queued_) text += q.Sql + "; ";
  text += sql;
  queued_.clear();
  beginQueued_ = queuedValues_ = false;
  return text;
}

PGresult* TPgConnection::SendPipelined(const char* sql, int count, const char* const* values, const int* lengths) {
  std::vector<TQueued> queued;
  queued.swap(queued_);
  beginQueued_ = queuedValues_ = false;
  if (PQenterPipelineMode(conn_) != 1) return nullptr;
  bool sent = true;
  size_t statements = 0;
  for (const TQueued& q : queued) {
    std::vector<const char*> v;
    for (const auto& value : q.Values) v.push_back(value ? value->c_str() : nullptr);
    sent = sent && PQsendQueryParams(conn_, q.Sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr,
                                     nullptr, 0) == 1;
    ++statements;
  }
  if (sql) {
    sent = sent && PQsendQueryParams(conn_, sql, count, nullptr, values, lengths, nullptr, 0) == 1;
    ++statements;
  }
  sent = sent && PQpipelineSync(conn_) == 1;
  // Each statement's results end with a null; after a failure the rest come as
  // "aborted"; the sync ends the pipeline.
  PGresult* answer = nullptr;
  bool failed = false;
  for (size_t i = 0; sent && i < statements; ++i) {
    PGresult* r = Collect();
    if (!r) {
      if (!Alive()) break;
      continue;
    }
    ExecStatusType st = PQresultStatus(r);
    if (!failed && (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR)) {
      PQclear(answer);
      answer = r;
      failed = true;
    } else if (!failed && i + 1 == statements) {
      PQclear(answer);
      answer = r;
    } else {
      PQclear(r);
    }
  }
  // The sync's result, and anything a broken session left behind.
  for (int guard = 0; guard < 64 && PQexitPipelineMode(conn_) != 1; ++guard) {
    PGresult* r = Collect();
    if (!r && !Alive()) break;
    PQclear(r);
  }
  if (!sent || PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) {
    PQclear(answer);
    return nullptr;
  }
  return answer;
}

int64_t TPgConnection::ExecParamsSQL(std::string_view sql, const TServerParams& values, TUniServerResult* result) {
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  std::string text(sql);
  std::vector<const char*> v;
  for (const auto& value : values) v.push_back(value ? value->c_str() : nullptr);
  TResult r(queued_.empty() ? Send(PQsendQueryParams(conn_, text.c_str(), static_cast<int>(v.size()), nullptr,
                                                     v.data(), nullptr, nullptr, 0))
                            : SendPipelined(text.c_str(), static_cast<int>(v.size()), v.data(), nullptr));
  if (!r.get() || !Succeeded(r.get())) FailResult(r.release());
  if (result) TakeRows(r.get(), *result);
  return ChangedRows(r.get());
}

int64_t TPgConnection::ExecSQL(std::string_view sql) {
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  PGresult* r = Send(PQsendQuery(conn_, WithQueued(sql).c_str()));
  if (!r || !Succeeded(r)) FailResult(r);
  if (PQresultStatus(r) == PGRES_COPY_IN) {
    PQputCopyEnd(conn_, "COPY FROM STDIN is not run from a script");
    PQclear(r);
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    throw EDatabaseError("COPY … FROM STDIN has no data here: use the import to load a file", pgcode::kRefused);
  }
  int64_t n = ChangedRows(r);
  PQclear(r);
  return n;
}

void TPgConnection::Query(std::string_view sql, TUniServerResult& result) {
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  TResult r(Send(PQsendQuery(conn_, WithQueued(sql).c_str())));
  if (!r.get() || !Succeeded(r.get())) FailResult(r.release());
  TakeRows(r.get(), result);
}

int64_t TPgConnection::ExecParams(const std::string& sql, const std::vector<const char*>& values,
                                  const std::vector<int>& lengths) {
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  PGresult* r = queued_.empty()
                    ? Send(PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                             values.data(), lengths.data(), nullptr, 0))
                    : SendPipelined(sql.c_str(), static_cast<int>(values.size()), values.data(), lengths.data());
  if (!r || !Succeeded(r)) FailResult(r);
  int64_t n = ChangedRows(r);
  PQclear(r);
  return n;
}

void TPgConnection::QueryParams(const std::string& sql, const std::vector<std::string>& values,
                                TUniServerResult& result) {
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  std::vector<const char*> v;
  for (const std::string& s : values) v.push_back(s.c_str());
  TResult r(queued_.empty()
                ? Send(PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr,
                                         nullptr, 0))
                : SendPipelined(sql.c_str(), static_cast<int>(v.size()), v.data(), nullptr));
  if (!r.get() || !Succeeded(r.get())) FailResult(r.release());
  TakeRows(r.get(), result);
}

void TPgConnection::Copy(const std::string& copySql, const std::string& data, int64_t& failedLine) {
  failedLine = 0;
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  PGresult* start = Send(PQsendQuery(conn_, WithQueued(copySql).c_str()));
  if (!start || PQresultStatus(start) != PGRES_COPY_IN) FailResult(start);
  PQclear(start);
  // In pieces: libpq holds what it cannot send at once, and a piece of a few
  // hundred kilobytes keeps the socket busy without doubling the memory.
  constexpr size_t kPiece = 256 * 1024;
  bool sent = true;
  for (size_t at = 0; at < data.size() && sent; at += kPiece) {
    size_t n = std::min(kPiece, data.size() - at);
    sent = PQputCopyData(conn_, data.data() + at, static_cast<int>(n)) == 1;
  }
  if (sent) sent = PQputCopyEnd(conn_, nullptr) == 1;
  PGresult* end = Collect();
  bool ok = sent && end && PQresultStatus(end) == PGRES_COMMAND_OK;
  if (!ok) {
    if (end) {
      if (const char* context = PQresultErrorField(end, PG_DIAG_CONTEXT)) {
        // "COPY t, line 12, column x: …"
        const char* line = std::strstr(context, ", line ");
        if (line) failedLine = std::strtoll(line + 7, nullptr, 10);
      }
    }
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    FailResult(end);
  }
  PQclear(end);
  while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
}

size_t TPgConnection::StatementEnd(std::string_view sql, bool& hasCode) const { return PgStatementEnd(sql, hasCode); }

// BEGIN waits for the transaction's first statement: a round trip less per commit.
void TPgConnection::StartTransaction() {
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  SendWithNext("BEGIN");
}

void TPgConnection::Commit() {
  if (beginQueued_ && queued_.size() == 1 && conn_ && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
    queued_.clear();  // an empty transaction: nothing to send
    beginQueued_ = queuedValues_ = false;
    return;
  }
  if (!conn_) throw EDatabaseError("Connection is not open", pgcode::kConnection);
  // A checkpoint queued with its parameters goes in one pipeline with the COMMIT.
  PGresult* r = queuedValues_ ? SendPipelined("COMMIT", 0, nullptr, nullptr)
                              : Send(PQsendQuery(conn_, WithQueued("COMMIT").c_str()));
  // A session lost without a word from the server may have lost only the answer:
  // the server can have committed. A server's error (it has a SQLSTATE) is an
  // answer: the transaction was not committed.
  if ((!r || !Succeeded(r)) && !Alive() && !(r && PQresultErrorField(r, PG_DIAG_SQLSTATE))) {
    std::string message = r ? PQresultErrorMessage(r) : std::string();
    if (TrimEnd(message).empty()) message = conn_ ? PQerrorMessage(conn_) : "no connection";
    PQclear(r);
    throw ECommitOutcomeUnknown(ToCrLf(Scrub(TrimEnd(message))), pgcode::kConnection);
  }
  if (!r || !Succeeded(r)) FailResult(r);
  const std::string tag = PQcmdStatus(r);
  PQclear(r);
  // The server ends a transaction a failed statement left aborted with ROLLBACK
  // and answers the COMMIT as a success: the rows must not count as saved.
  if (tag != "COMMIT")
    throw EDatabaseError("The server rolled the transaction back instead of committing it (" + tag + ")",
                         pgcode::kRefused);
}

void TPgConnection::Rollback() {
  // What is queued belongs to the transaction being undone.
  const bool sentNothing = beginQueued_ && conn_ && PQtransactionStatus(conn_) == PQTRANS_IDLE;
  queued_.clear();
  beginQueued_ = queuedValues_ = false;
  if (!sentNothing) ExecSQL("ROLLBACK");
}

bool TPgConnection::InTransaction() const {
  if (!conn_) return false;
  if (beginQueued_) return true;
  PGTransactionStatusType s = PQtransactionStatus(conn_);
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

std::vector<std::pair<std::string, std::string>> TPgConnection::SessionInfo() const {
  std::vector<std::pair<std::string, std::string>> info;
  if (!conn_) return info;
  auto text = [](const char* v) { return std::string(v ? v : ""); };
  const std::string version = text(PQparameterStatus(conn_, "server_version"));
  info.emplace_back("Server", "PostgreSQL " + (version.empty() ? ServerVersion() : version));
  std::string host = text(PQhost(conn_));
  // A host that begins with "/" is the folder of a Unix socket.
  info.emplace_back("Host", !host.empty() && host[0] == '/' ? "local socket in " + host : host);
  info.emplace_back("Port", text(PQport(conn_)));
  info.emplace_back("Database", text(PQdb(conn_)));
  info.emplace_back("User", text(PQuser(conn_)));
  info.emplace_back("Server encoding", text(PQparameterStatus(conn_, "server_encoding")));
  info.emplace_back("Client encoding", text(PQparameterStatus(conn_, "client_encoding")));
  std::string ssl = "off";
  if (PQsslInUse(conn_)) {
    ssl = "on";
    std::string protocol = text(PQsslAttribute(conn_, "protocol"));
    std::string cipher = text(PQsslAttribute(conn_, "cipher"));
    if (!protocol.empty()) ssl += " (" + protocol + (cipher.empty() ? "" : ", " + cipher) + ")";
  }
  info.emplace_back("SSL", ssl);
  info.emplace_back("Schema", schema_);
  return info;
}

std::string TPgConnection::ServerVersion() const {
  if (!conn_) return std::string();
  int v = PQserverVersion(conn_);
  return std::to_string(v / 10000) + "." + std::to_string(v % 10000);
}

}  // namespace tabulon
