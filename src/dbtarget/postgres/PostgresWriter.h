// TPostgresWriter: the database writer of PostgreSQL targets, created by role
// name ("UPostgresWriter.TPostgresWriter"), and TPgCopyExecutor, its strategy.
//
// Design note: rows converted ahead come in groups; a group of an append or a
// replace is one COPY … FROM STDIN (text format) after a savepoint. When the
// server refuses the group, it names the line it stopped at: the group goes back
// to the savepoint, the rows before that line are copied again, and the refused
// row is written alone, which reports it with the server's message; the rows
// after it form the next group. So exactly the refused rows are rejected, every
// other row is stored, and a clean run pays one savepoint per group. Update and
// upsert write row by row (UPDATE … WHERE key, INSERT … ON CONFLICT (key) DO
// UPDATE), each row after a savepoint, so a refused row loses nothing else.
// Round trips are the cost to keep down: BEGIN, the savepoints and the rollbacks
// to one answer nothing the writer waits for, so they travel with the next
// statement (in one text before a COPY, in one pipeline before a row's
// statement), and a refused row costs one COPY of the rows before it and one
// statement of its own.
// Values are converted by the same rules as for SQLite (TOneByOneExecutor).
// A server that went away, a cancelled statement (Ctrl+C, a statement timeout)
// or a lock wait that timed out ends the item: the rows since the last commit
// are reported as not saved.
#pragma once

#include <string>
#include <vector>

#include "dbtarget/OneByOneExecutor.h"
#include "dbtarget/UniDBWriter.h"

namespace tabulon {

class TPgConnection;

class TPgCopyExecutor : public TOneByOneExecutor {
 public:
  // Starts the run's transaction (emptying the table first in "Replace" mode:
  // TRUNCATE, else DELETE) and builds the statements; sets every field's rule.
  void Prepare() override;
  void Finish() override;
  // Writes the bound row alone after a savepoint. A refused row fails with the
  // statement + CR LF + the server's message; nothing else is lost.
  void WriteRow(int64_t rowIndex) override;
  void BindConvertedRow(const TConvertedValue* values, const std::string* texts, int count, int& failedAt) override;
  int GroupRows(int64_t rowIndex) const override;
  bool WriteGroup(int64_t rowIndex, const TConvertedRow* rows, int count, int columns) override;
  int RowsKeptOfGroup() const override { return kept_; }
  bool TakesShortGroups() const override { return true; }

  // The rows one COPY takes at most.
  static constexpr int kGroupRows = 512;

 protected:
  void BindValue(const TField& field, const TBoundValue& v, const std::string& text) override;

 private:
  enum class TMode { Append, Update, Upsert };
  TPgConnection& Session() const;
  // A savepoint before the next statement (releasing the one before it), sent
  // with that statement; Undo goes back to it, also with the next statement.
  void Mark();
  void Undo();
  // After a commit: the transaction and its savepoint are new.
  void Committed();
  // A failure that ends the item, as ETargetFault; others come back.
  void RaiseIfFault(const std::exception& e, int rowsOfThisCall);
  void AppendCopyValue(std::string& out, const TConvertedValue& v, const std::string& text) const;

  TMode mode_ = TMode::Append;
  std::string copySql_;
  std::string rowSql_;
  std::vector<int> order_;  // field index of each $n of rowSql_
  std::string buffer_;
  std::vector<std::string> texts_;
  int kept_ = 0;
  bool marked_ = false;
  bool release_ = false;
};

class TPostgresWriter : public TUniDBWriter {
 public:
  void ChooseStrategy() override { strategyName_ = "one_by_one"; }
  // Update and upsert find rows by their key: the same checks, and messages, as
  // for SQLite, from pg_catalog.
  void OnBeforeWork() override;
  bool ClearsInRunTransaction() const override { return true; }
  std::unique_ptr<TDBWriteExecutor> CreateStrategy(const std::string& name) override;
};

}  // namespace tabulon
