// TDBWriteExecutor: a write strategy — the way a database writer's rows reach
// the database. The writer hands it the statement builder, the field names and
// the query (none owned) and then calls Prepare, SetValue per field, WriteRow per
// row and Finish. CreateWriteExecutor makes a strategy by name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/RttiUtil.h"
#include "platform/CacheLine.h"

namespace tabulon {

class TSqlCreator;
class TUniConnection;
class TUniQuery;

class TDBWriteExecutor : public TObject {
 public:
  // --- virtual slots, in this order ---
  virtual void Prepare() = 0;
  virtual void Finish() = 0;
  virtual void WriteRow(int64_t rowIndex) = 0;
  virtual void SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) = 0;
  virtual void SetQuery(TUniQuery* query) { Query = query; }
  // A new record begins: values of an unfinished earlier record are dropped.
  virtual void BeginRow() {}

  std::string FailedRowsText;
  // "Replace" mode for a strategy that empties the table itself, inside the
  // run's transaction (see TUniDBWriter::ClearsInRunTransaction).
  bool ClearFirst = false;
  TUniQuery* Query = nullptr;
  int BatchSize = 0;
  const std::vector<std::string>* FieldNames = nullptr;
  TSqlCreator* SqlCreator = nullptr;
  // Changed at every row by the writing thread (see kCacheLine).
  alignas(kCacheLine) int64_t RowIndex = 0;
  // Rows written since the last commit (strategies that count them).
  int64_t PendingRows = 0;
  // Runs in each transaction just before it commits (see TDataWriter::SetCommitHook).
  std::function<void()> BeforeCommit;

 protected:
  TSqlCreator& Creator() const;
  const std::string& FieldName(int fieldIndex) const;
  TUniConnection& Connection() const;
  // Rolls back a transaction an earlier run left open, then starts one.
  void StartRunTransaction();
  // Commits and starts the next transaction after every `interval`-th row
  // (interval 0: never here).
  void CommitIfDue(int64_t rowIndex, int interval);
  // Commits the open transaction, if any.
  void CommitRun();
  // A failed commit loses the pending rows: raises ETargetFault saying how many.
  void CommitPending(const std::string& context);
  // Runs an SQL text that holds its values as literals; answers the rows changed.
  int64_t ExecuteText(const std::string& sql);
};

// The strategies built here: "one_by_one" (TOneByOneExecutor), "values_array"
// (TValuesArrayExecutor) and "simple_upsert" (TSimpleUpsertExecutor). Any other
// name, "batch_operate" and "loader" included (they rest on facilities SQLite
// lacks), gives "one_by_one".
std::unique_ptr<TDBWriteExecutor> CreateWriteExecutor(const std::string& name);
// The name CreateWriteExecutor serves for a requested name.
std::string EffectiveStrategyName(const std::string& name);

// The number of rows between two commits of the one-by-one strategy: the run's
// own setting (the command line's "commit_count") when set, else "CommitCount" of
// section "DBImport" in config.ini when set, else the helper's GetCommitCount. 0
// means one transaction for the whole run.
int EffectiveCommitCount(int helperCommitCount);
// Sets the run's own commit interval; a negative value removes it.
void SetRunCommitCount(int count);

}  // namespace tabulon
