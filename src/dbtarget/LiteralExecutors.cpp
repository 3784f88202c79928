/*
 * Implements the two strategies that put values into the SQL text itself. TValuesArrayExecutor
 * splits the built INSERT at its VALUES keyword into a head and a row template. It fills a copy of
 * the template for each row through ApplyValue, queues the rows, and sends them as one statement
 * every BatchSize rows, retrying row by row when that statement fails. TSimpleUpsertExecutor fills
 * an update and an insert template for each row and runs the insert only when the update changed
 * nothing. Both start a run transaction in Prepare, and the commit interval comes from the target
 * kind's DBHelper.
 */
#include "dbtarget/LiteralExecutors.h"

#include "core/DBTypeUtil.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/SqlCreator.h"
#include "dbtarget/SqlTextScan.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// Position of the keyword `word` (any case, as a whole word) outside quoted
// text, brackets and comments; npos when absent. Field names may contain the
// word, so a plain search could cut the statement inside an identifier.
size_t FindKeyword(const std::string& sql, std::string_view word) {
  const size_t n = sql.size();
  size_t i = 0;
  auto isWordChar = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
  };
  while (i < n) {
    // A result other than i means a quoted, bracketed or comment span starts here, and it is
    // skipped whole; bytes of 0x80 and above count as word characters, so UTF-8 letters join an
    // identifier.
    if (size_t next = SkipSqlNonCode(sql, i, false); next != i) {
      i = next;
    } else if (i + word.size() <= n && SameText(std::string_view(sql).substr(i, word.size()), word) &&
               (i == 0 || !isWordChar(sql[i - 1])) && (i + word.size() == n || !isWordChar(sql[i + word.size()]))) {
      return i;
    } else {
      ++i;
    }
  }
  return std::string::npos;
}

int CommitInterval(TUniQuery* query) {
  // With no query or no connection, the commit interval of the "Sqlite" kind is used.
  std::string kind = query && query->Connection() ? NormalizeDBType(query->Connection()->ProviderName) : "Sqlite";
  return EffectiveCommitCount(CreateRoleObject<TDBHelper>(kind, "DBHelper")->GetCommitCount());
}

std::string WithoutTrailingComma(const std::string& row) {
  return !row.empty() && row.back() == ',' ? row.substr(0, row.size() - 1) : row;
}

}  // namespace

// ---------------------------------------------------------------- values_array

void TValuesArrayExecutor::Prepare() {
  // WriteRow flushes when rowIndex + 1 is a multiple of this, so rows 0 to 99 form the first
  // statement when indexes start at 0.
  BatchSize = 100;
  FailedRowsText.clear();
  pending_.clear();
  std::string sql = Creator().BuildStatement();
  if (Query && Query->Connection() && AsciiLower(Query->Connection()->ProviderName) == "mysql") {
    size_t p = sql.find("insert into");
    // 11 is the length of "insert into"; only its first lower-case occurrence is replaced.
    if (p != std::string::npos) sql.replace(p, 11, "insert ignore into");
  }
  size_t values = FindKeyword(sql, "values");
  if (values == std::string::npos)
    throw EError("TValuesArrayExecutor.Prepare, the statement has no VALUES part:\r\n" + sql);
  // The head keeps the keyword itself (6 characters). For "insert into t (a) values (:a)" the head
  // is "insert into t (a) values" and the template is CR LF + " (:a),". Flush drops the last comma
  // of the joined text.
  head_ = sql.substr(0, values + 6);
  rowTemplate_ = "\r\n" + sql.substr(values + 6) + ",";
  current_ = rowTemplate_;
  commitCount_ = CommitInterval(Query);
  sinceCommit_ = 0;
  StartRunTransaction();
}

void TValuesArrayExecutor::SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) {
  RowIndex = rowIndex;
  try {
    current_ = Creator().ApplyValue(current_, fieldIndex, text);
  } catch (const std::exception& e) {
    throw EError("TValuesArrayExecutor.SetValue " + FieldName(fieldIndex) + "\r\n" + e.what());
  }
}

void TValuesArrayExecutor::WriteRow(int64_t rowIndex) {
  RowIndex = rowIndex;
  // Moving current_ out and resetting it to the template means the next row starts from the
  // placeholders even without BeginRow.
  pending_.push_back(std::move(current_));
  current_ = rowTemplate_;
  if ((rowIndex + 1) % BatchSize == 0) Flush();
}

void TValuesArrayExecutor::Finish() {
  if (!pending_.empty()) Flush();
  CommitRun();
}

void TValuesArrayExecutor::Flush() {
  std::vector<std::string> rows;
  // The swap empties pending_ before anything is sent, so a throw from this Flush never resends
  // these rows with the next batch.
  rows.swap(pending_);
  FailedRowsText.clear();
  std::string all = head_;
  for (const auto& r : rows) all += r;
  all = WithoutTrailingComma(all);
  std::string messages;
  try {
    ExecuteText(all);
  } catch (const std::exception&) {
    // The batch failed as a whole, so each row is retried alone and the good rows are still
    // stored. For a failing row, only the text between its first "(" and last ")" goes to
    // FailedRowsText.
    for (const auto& r : rows) {
      std::string row = WithoutTrailingComma(r);
      try {
        ExecuteText(head_ + row);
      } catch (const std::exception& e) {
        size_t open = row.find('(');
        size_t close = row.rfind(')');
        std::string list = open == std::string::npos ? row
                           : close == std::string::npos || close < open ? row.substr(open + 1)
                                                                          : row.substr(open + 1, close - open - 1);
        FailedRowsText += "\r\n" + list;
        messages += std::string(e.what()) + "\r\n";
      }
    }
  }
  sinceCommit_ += static_cast<int64_t>(rows.size());
  // Commits happen only at flush boundaries: with an interval of 250 and batches of 100,
  // sinceCommit_ reaches 300 after three flushes and the commit happens then.
  if (commitCount_ > 0 && sinceCommit_ >= commitCount_) {
    sinceCommit_ = 0;
    CommitIfDue(0, 1);
  }
  // The collected messages are thrown only after the commit check, so a batch with failing rows
  // still counts toward the next commit.
  if (!messages.empty()) throw EError(messages);
}

// ---------------------------------------------------------------- simple_upsert

void TSimpleUpsertExecutor::Prepare() {
  // A BatchSize of 1 matches WriteRow, which executes each row as soon as it is written.
  BatchSize = 1;
  FailedRowsText.clear();
  Creator().Prepare();
  updateTemplate_ = Creator().GetUpdateSql();
  insertTemplate_ = Creator().GetInsertSql();
  update_ = updateTemplate_;
  insert_ = insertTemplate_;
  commitCount_ = CommitInterval(Query);
  PendingRows = 0;
  StartRunTransaction();
}

void TSimpleUpsertExecutor::BeginRow() {
  update_ = updateTemplate_;
  insert_ = insertTemplate_;
}

void TSimpleUpsertExecutor::SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) {
  RowIndex = rowIndex;
  try {
    update_ = Creator().ApplyValue(update_, fieldIndex, text);
    insert_ = Creator().ApplyValue(insert_, fieldIndex, text);
  } catch (const std::exception& e) {
    throw EError("TSimpleUpsertExecutor.SetValue " + FieldName(fieldIndex) + "\r\n" + e.what());
  }
}

void TSimpleUpsertExecutor::WriteRow(int64_t rowIndex) {
  RowIndex = rowIndex;
  // Both texts are taken and the templates restored before anything runs, so a failure still
  // leaves the next row starting from clean placeholders.
  std::string update = std::move(update_), insert = std::move(insert_);
  BeginRow();
  const std::string* running = &update;
  try {
    // A result of zero is taken as "no row had this key", and only then does the insert run;
    // running tracks which statement goes into the error text.
    if (ExecuteText(update) == 0) {
      running = &insert;
      ExecuteText(insert);
    }
  } catch (const std::exception& e) {
    throw EError(*running + "\r\n" + e.what());
  }
  // PendingRows counts rows since the last commit, and CommitIfDue weighs it against the interval.
  ++PendingRows;
  CommitIfDue(rowIndex, commitCount_);
}

void TSimpleUpsertExecutor::Finish() { CommitRun(); }

}  // namespace tabulon
