/*
 * Lets tests reach the PostgreSQL test server directly through libpq, and provides a loopback
 * relay that loses the answer to a chosen COMMIT. The server's location is read from the
 * environment on every call. PgExec and PgSelect each open and close their own connection, so
 * calls share no session state. TPgSchema drops and creates its schema when built and drops it
 * when destroyed. TCommitCutProxy listens on a loopback port the system chooses and runs an
 * accepting thread, which starts one relay thread per client. All relays add to one COMMIT
 * counter, and the destructor stops and joins every thread.
 */
#include "PgTestServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tabulon::test {

namespace {

// An unset variable reads as "", so Ready treats unset and empty alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A failed connection fails the test but still returns the handle, so callers go on and their
// query reports the error too.
PGconn* Open() {
  std::string conninfo = "host=" + TPgServer::Socket() + " port=" + TPgServer::Port() + " user=tabulon dbname=postgres";
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) ADD_FAILURE() << "test server: " << PQerrorMessage(c);
  return c;
}

// Each double quote inside the name is doubled, so a"b becomes "a""b".
std::string Quote(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool TPgServer::Ready() { return !Env("TABULON_PG_DIR").empty() && !Env("TABULON_PG_PORT").empty(); }
std::string TPgServer::Socket() { return Env("TABULON_PG_DIR"); }
std::string TPgServer::Port() { return Env("TABULON_PG_PORT"); }
std::string TPgServer::Password() { return Env("TABULON_PG_PASSWORD"); }

// PQexec accepts several statements separated by semicolons and returns the result of the last
// one. Only that result's status is checked here.
void PgExec(const std::string& sql) {
  PGconn* c = Open();
  PGresult* r = PQexec(c, sql.c_str());
  ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
}

// Any status other than PGRES_TUPLES_OK, including PGRES_COMMAND_OK from a statement that returns
// no rows, gives the single error row.
TPgRows PgSelect(const std::string& sql) {
  PGconn* c = Open();
  PGresult* r = PQexec(c, sql.c_str());
  TPgRows rows;
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    rows.push_back({std::string("SQL error: ") + PQerrorMessage(c)});
  } else {
    for (int i = 0; i < PQntuples(r); ++i) {
      std::vector<std::string> row;
      for (int j = 0; j < PQnfields(r); ++j) row.push_back(PQgetisnull(r, i, j) ? "<null>" : PQgetvalue(r, i, j));
      rows.push_back(row);
    }
  }
  PQclear(r);
  PQfinish(c);
  return rows;
}

std::string PgValue(const std::string& sql) {
  TPgRows rows = PgSelect(sql);
  // After a SQL error the first value is the "SQL error: ..." text, not "".
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

TPgSchema::TPgSchema(std::string name) : name_(std::move(name)) {
  // Dropping first clears a schema of the same name left over, for example, by a run that stopped
  // before its destructor ran.
  PgExec("DROP SCHEMA IF EXISTS " + Quote(name_) + " CASCADE; CREATE SCHEMA " + Quote(name_));
}

TPgSchema::~TPgSchema() { PgExec("DROP SCHEMA IF EXISTS " + Quote(name_) + " CASCADE"); }

std::string TPgSchema::Table(const std::string& table) const { return Quote(name_) + "." + Quote(table); }

}  // namespace tabulon::test

namespace tabulon::test {

// Port 0 in the zeroed address lets the system choose a free port, and getsockname reads it back.
// If any step fails, port_ stays 0 and no thread starts.
TCommitCutProxy::TCommitCutProxy(int cutAt) : cutAt_(cutAt) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ADD_FAILURE() << "relay: " << std::strerror(errno);
    return;
  }
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

// stop_ ends the 50 ms polling loops. The acceptor is joined before relays_ is walked, because
// only the acceptor appends to relays_.
TCommitCutProxy::~TCommitCutProxy() {
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : relays_) t.join();
  if (listener_ >= 0) ::close(listener_);
}

void TCommitCutProxy::Accept() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout makes the loop check stop_ regularly, even with no clients.
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = ::accept(listener_, nullptr, nullptr);
    if (client >= 0) relays_.emplace_back([this, client] { Relay(client); });
  }
}

// Each client gets its own connection to the server's TCP port on 127.0.0.1. If that connect
// fails, both sockets are closed and the client simply sees its connection end.
void TCommitCutProxy::Relay(int client) {
  int server = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(TPgServer::Port())));
  if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(server);
    ::close(client);
    return;
  }
  // send may write only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
  // turns a closed peer into a false result instead of SIGPIPE.
  auto sendAll = [](int fd, const char* data, ssize_t n) {
    while (n > 0) {
      ssize_t w = ::send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
      if (w <= 0) return false;
      data += w;
      n -= w;
    }
    return true;
  };
  std::string tail;  // the end of the last chunk: a COMMIT may straddle two
  char buf[65536];
  bool open = true;
  while (open && !stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, 50) <= 0) continue;
    // Server bytes are passed to the client first; a failed read or send on that side ends the
    // loop.
    if (p[1].revents) {
      ssize_t n = ::recv(server, buf, sizeof buf, 0);
      open = n > 0 && sendAll(client, buf, n);
    }
    if (open && p[0].revents) {
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      // Client bytes reach the server before they are searched, so the COMMIT that triggers the
      // cut still gets through.
      if (n <= 0 || !sendAll(server, buf, n)) break;
      // The last 5 bytes of the previous chunk go in front, so a COMMIT split across two reads is
      // still found. For example, "...COMM" followed by "IT;" gives "COMMIT" in seen.
      std::string seen = tail + std::string(buf, static_cast<size_t>(n));
      bool cut = false;
      // commits_ is shared by all relays, so cutAt counts COMMITs across every client, matched
      // case-sensitively anywhere in the bytes.
      for (size_t at = seen.find("COMMIT"); at != std::string::npos; at = seen.find("COMMIT", at + 6))
        if (++commits_ == cutAt_) cut = true;  // the 5-byte tail holds no whole one
      tail = seen.substr(seen.size() > 5 ? seen.size() - 5 : 0);
      if (cut) {
        // The server's answer means it has committed; the client never hears it.
        pollfd w{server, POLLIN, 0};
        ::poll(&w, 1, 10000);
        // cut_ is set once the server has answered or the 10 s wait has run out. The break then
        // closes both sockets.
        cut_ = true;
        break;
      }
    }
  }
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
  ::close(server);
}

}  // namespace tabulon::test
