// The throwaway PostgreSQL server of the test run (scripts/pg-test-server.sh,
// started by scripts/test.sh), reached the way another program would: straight
// through libpq, past every layer of ours.
#pragma once

#include <string>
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

}  // namespace tabulon::test
