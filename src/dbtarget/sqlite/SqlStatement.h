// TSqlStatement: one compiled statement on a connection, finalized with the object.
// The building block of queries, scripts and catalogue reads; failures raise the
// engine's message as EDatabaseError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbtarget/UniConnection.h"

namespace tabulon {

class TSqlStatement {
 public:
  // Compiles the first statement of `sql`. `tail` (optional) receives the offset in
  // `sql` just after it. A text holding only blanks and comments gives an empty
  // statement (Empty() is true).
  TSqlStatement(TUniConnection& connection, std::string_view sql, size_t* tail = nullptr);
  ~TSqlStatement();
  TSqlStatement(const TSqlStatement&) = delete;
  TSqlStatement& operator=(const TSqlStatement&) = delete;

  bool Empty() const { return stmt_ == nullptr; }
  TabSqlStmt* Handle() const { return stmt_; }
  const TabSqlEngineApi& Api() const { return api_; }

  // Steps once: true when a row is ready, false when done.
  bool Step();
  // Steps to the end; answers the rows the statement changed.
  int64_t Run();
  void Reset();

  void BindText(int index, std::string_view text);
  void BindInt64(int index, int64_t value);
  int Index(const char* name) const { return api_.bind_parameter_index(stmt_, name); }

  int ColumnCount() const { return api_.column_count(stmt_); }
  std::string ColumnName(int i) const;
  std::string Text(int i) const;
  int64_t Int64(int i) const { return api_.column_int64(stmt_, i); }
  bool IsNull(int i) const;

 private:
  TUniConnection& connection_;
  const TabSqlEngineApi& api_;
  TabSqlStmt* stmt_ = nullptr;
  int changesBefore_ = 0;
};

// A text as an SQL string literal: single quotes around, inner single quotes doubled.
std::string SqlStringLiteral(std::string_view text);

}  // namespace tabulon
