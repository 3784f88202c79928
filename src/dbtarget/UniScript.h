// TUniScript: runs an SQL text statement after statement, split by SQLite's own
// parser, and stops at the first failing statement with the database's message.
// Lines that start a statement with the word DEFINE (substitution definitions of
// the SQL window) are skipped. Macros — a name after a single "&" outside quotes
// and comments — are replaced by the values the caller gave them before the text
// runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbtarget/UniConnection.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TUniScript : public TObject {
 public:
  // What one finished statement did.
  struct TStatementResult {
    std::string Sql;            // the statement's text as written
    int64_t RowsAffected = 0;
    bool ReturnedRows = false;  // a statement with result columns (its rows are read and dropped)
  };

  explicit TUniScript(TUniConnection* connection = nullptr) : connection_(connection) {}

  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  TUniConnection* Connection() const { return connection_; }

  // Sets the text and finds its macros (their values start empty).
  void SetSQL(std::string_view sql);
  const std::string& SQL() const { return sql_; }

  // Macro names in order of first appearance, and their values.
  const std::vector<std::string>& Macros() const { return macroNames_; }
  void SetMacro(std::string_view name, std::string_view value) { macros_.Put(name, value); }
  // The text with every macro that was given a value replaced by it; the others
  // stay as written.
  std::string ExpandedSQL() const;

  // Called after each statement that ran; raising EAbort from it stops the script
  // quietly after that statement.
  std::function<void(const TStatementResult&)> AfterStatement;

  // Runs the statements in order. A failing statement raises EDatabaseError with
  // the database's message; the statements before it stay applied. ErrorStatement
  // then holds the failing statement's text.
  void Execute();

  int64_t TotalRowsAffected() const { return totalRowsAffected_; }
  int StatementsRun() const { return statementsRun_; }
  const std::string& ErrorStatement() const { return errorStatement_; }

 private:
  TUniConnection* connection_ = nullptr;
  std::string sql_;
  std::vector<std::string> macroNames_;
  TNameValueList macros_;
  int64_t totalRowsAffected_ = 0;
  int statementsRun_ = 0;
  std::string errorStatement_;
};

// The macro names of an SQL text: "&" + name, not "&&", outside quotes, brackets
// and comments.
std::vector<std::string> ParseMacroNames(std::string_view sql);

}  // namespace tabulon
