/*
 * Wraps one prepared statement over whichever engine the connection uses, raising the connection's
 * last error on any failed call. The constructor prepares only the first statement and reports
 * where the rest begins; Step, Run and Reset drive it, and the destructor finalizes it.
 */
#include "dbtarget/sqlite/SqlStatement.h"

#include <climits>

#include "dbtarget/sqlite/SqlEngine.h"

namespace tabulon {

// The comma operator checks the connection before its engine is read into api_; texts longer than
// INT_MAX are refused because the engine takes an int size.
TSqlStatement::TSqlStatement(TUniConnection& connection, std::string_view sql, size_t* tail)
    : connection_(connection), api_((connection.CheckConnected(), connection.Engine())) {
  if (sql.size() > static_cast<size_t>(INT_MAX)) throw EDatabaseError("The statement text is too long", sqlcode::kError);
  // The engine would stop reading at a NUL and run only the text before it.
  if (sql.find('\0') != std::string_view::npos)
    throw EDatabaseError("The statement text contains a NUL character", sqlcode::kError);
  const char* rest = nullptr;
  int rc = api_.prepare(connection.Handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, &rest);
  if (rc != sqlcode::kOk) {
    if (stmt_) api_.finalize(stmt_);
    stmt_ = nullptr;
    connection.RaiseLastError();
  }
  // Example: for "SELECT 1; SELECT 2" tail becomes 9, the offset just after the first semicolon.
  if (tail) *tail = rest ? static_cast<size_t>(rest - sql.data()) : sql.size();
}

TSqlStatement::~TSqlStatement() {
  if (stmt_) api_.finalize(stmt_);
}

bool TSqlStatement::Step() {
  if (!stmt_) return false;
  int rc = api_.step(stmt_);
  if (rc == sqlcode::kRow) return true;
  if (rc == sqlcode::kDone) return false;
  // The step's own code; reset makes the connection's message the step's.
  api_.reset(stmt_);
  connection_.RaiseLastError();
}

int64_t TSqlStatement::Run() {
  if (!stmt_) return 0;
  int before = api_.total_changes(connection_.Handle());
  while (Step()) {
  }
  // changes() keeps the count of the last INSERT/UPDATE/DELETE even after other
  // statements; only a statement that changed something reports its count.
  int after = api_.total_changes(connection_.Handle());
  // An INSERT of 3 rows raises total_changes, so 3 is returned; a SELECT leaves it unchanged and
  // returns 0 although changes() still holds an older count.
  return after == before ? 0 : api_.changes(connection_.Handle());
}

void TSqlStatement::Reset() {
  if (stmt_) api_.reset(stmt_);
}

void TSqlStatement::BindText(int index, std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) throw EDatabaseError("The value is too long", sqlcode::kError);
  if (api_.bind_text(stmt_, index, text.data(), static_cast<int>(text.size())) != sqlcode::kOk)
    connection_.RaiseLastError();
}

void TSqlStatement::BindInt64(int index, int64_t value) {
  if (api_.bind_int64(stmt_, index, value) != sqlcode::kOk) connection_.RaiseLastError();
}

std::string TSqlStatement::ColumnName(int i) const {
  const char* n = api_.column_name(stmt_, i);
  return n ? n : "";
}

std::string TSqlStatement::Text(int i) const {
  const unsigned char* t = api_.column_text(stmt_, i);
  if (!t) return std::string();
  // column_text is called before column_bytes, so the byte count is that of the text form.
  return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(api_.column_bytes(stmt_, i)));
}

bool TSqlStatement::IsNull(int i) const { return api_.column_type(stmt_, i) == sqlcode::kNull; }

std::string SqlStringLiteral(std::string_view text) {
  // Each quote is doubled: it's becomes 'it''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace tabulon
