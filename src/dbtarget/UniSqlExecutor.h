// TUniSqlExecutor: the SQL executor of a connection, over the script runner.
#pragma once

#include "dbtarget/SqlExecutor.h"

namespace tabulon {

class TUniConnection;

class TUniSqlExecutor : public TSqlExecutor {
 public:
  explicit TUniSqlExecutor(TUniConnection* connection = nullptr) : connection_(connection) {}
  // The connection (not owned).
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  TUniConnection* Connection() const { return connection_; }

  // Logs the text at debug level, then runs it statement by statement; the first
  // failing statement raises EDatabaseError with the database's message.
  bool Execute(const std::string& sql) override;

 private:
  TUniConnection* connection_;
};

}  // namespace tabulon
