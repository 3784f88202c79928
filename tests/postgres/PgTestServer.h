// The throwaway PostgreSQL server of the test run (scripts/pg-test-server.sh,
// started by scripts/test.sh), reached the way another program would: straight
// through libpq, past every layer of ours.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tabulon::test {

using TPgRows = std::vector<std::vector<std::string>>;

// The server's settings from the environment the script prints; Ready() is false
// when the run has no test server.
struct TPgServer {
  static bool Ready();
  static std::string Socket();    // the folder of its Unix socket (PGHOST)
  static std::string Port();      // its port (also on 127.0.0.1)
  static std::string Password();  // the password of user "tabulon" over TCP
};

// Runs statements (several allowed); a failure fails the test with the message.
void PgExec(const std::string& sql);
// Every row as texts, NULL as "<null>"; a failure gives one row "SQL error: …".
TPgRows PgSelect(const std::string& sql);
// The first value of the first row ("" when none).
std::string PgValue(const std::string& sql);

// A schema of the test's own, dropped with the object.
class TPgSchema {
 public:
  explicit TPgSchema(std::string name);
  ~TPgSchema();
  const std::string& Name() const { return name_; }
  // name + "." + table, both quoted.
  std::string Table(const std::string& table) const;

 private:
  std::string name_;
};

// A TCP relay to the test server (127.0.0.1) that loses the answer to a COMMIT:
// the cutAt-th COMMIT its clients send goes through, the relay waits until the
// server answers it (so the server has committed), and then drops that client's
// connection without passing the answer on. Clients log on with Password().
class TCommitCutProxy {
 public:
  explicit TCommitCutProxy(int cutAt);
  ~TCommitCutProxy();
  int Port() const { return port_; }
  int CommitsSeen() const { return commits_.load(); }
  bool Cut() const { return cut_.load(); }

 private:
  void Accept();
  void Relay(int client);

  int cutAt_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> commits_{0};
  std::atomic<bool> cut_{false};
  std::thread acceptor_;
  std::vector<std::thread> relays_;
};

}  // namespace tabulon::test
