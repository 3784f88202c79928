/*
 * Gives the write strategies shared services. These are checked access to the builder and
 * connection, starting a run's transaction and committing it on an interval, and turning a failed
 * commit into ETargetFault with the lost row count. It also picks a strategy by name and resolves
 * the commit interval from run, settings and helper values.
 */
#include "dbtarget/DBWriteExecutor.h"

#include "dbtarget/DataWriter.h"
#include "dbtarget/LiteralExecutors.h"
#include "dbtarget/OneByOneExecutor.h"
#include "dbtarget/SqlCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "settings/DBImportSettings.h"

namespace tabulon {

namespace {
// -1 means unset; this one value applies to every executor in the process.
int runCommitCount = -1;
}  // namespace

TSqlCreator& TDBWriteExecutor::Creator() const {
  if (!SqlCreator) throw EError(ClassName() + ": no statement builder is set.");
  return *SqlCreator;
}

// A null list or an index outside it returns a shared empty string.
const std::string& TDBWriteExecutor::FieldName(int fieldIndex) const {
  static const std::string none;
  if (FieldNames && fieldIndex >= 0 && static_cast<size_t>(fieldIndex) < FieldNames->size())
    return (*FieldNames)[static_cast<size_t>(fieldIndex)];
  return none;
}

TUniConnection& TDBWriteExecutor::Connection() const {
  if (!Query || !Query->Connection()) throw EError(ClassName() + ": the writer has no database connection.");
  return *Query->Connection();
}

void TDBWriteExecutor::StartRunTransaction() {
  TUniConnection& conn = Connection();
  if (conn.InTransaction()) {
    TLog::Global().Info(ClassName() + ".Prepare: rolling back a transaction left open by an earlier run.");
    conn.Rollback();
  }
  conn.StartTransaction();
}

void TDBWriteExecutor::CommitIfDue(int64_t rowIndex, int interval) {
  // Example with interval 1000: commits follow rows 999, 1999 and so on; an interval of 0 or less
  // never commits here.
  if (interval <= 0 || (rowIndex + 1) % interval != 0) return;
  CommitPending(ClassName() + ".WriteRow, Commit");
  try {
    Connection().StartTransaction();
  } catch (const std::exception& e) {
    // The commit itself succeeded, so no rows are counted as lost.
    throw ETargetFault(ClassName() + ".WriteRow, Begin\r\n" + e.what(), 0, ETargetFault::crWritten);
  }
}

void TDBWriteExecutor::CommitRun() { CommitPending(ClassName() + ".Finish, Commit"); }

void TDBWriteExecutor::CommitPending(const std::string& context) {
  TUniConnection& conn = Connection();
  // Without an open transaction there is nothing to commit, and the counter still resets.
  if (!conn.InTransaction()) {
    PendingRows = 0;
    return;
  }
  try {
    // BeforeCommit runs inside the try, so an exception from it is treated like a failed commit.
    if (BeforeCommit) BeforeCommit();
    conn.Commit();
    PendingRows = 0;
  } catch (const std::exception& e) {
    int64_t lost = PendingRows;
    PendingRows = 0;
    const bool unknown = dynamic_cast<const ECommitOutcomeUnknown*>(&e) != nullptr;
    // A commit that stays pending would hold the lock and swallow later rows.
    if (conn.InTransaction()) {
      try {
        // A rollback error is swallowed, so the commit error is the one raised.
        conn.Rollback();
      } catch (const std::exception&) {
      }
    }
    throw ETargetFault(context + "\r\n" + e.what(), lost, ETargetFault::crWritten, unknown);
  }
}

int64_t TDBWriteExecutor::ExecuteText(const std::string& sql) {
  Query->SetSQL(sql);
  return Query->ExecSQL();
}

std::string EffectiveStrategyName(const std::string& name) {
  // Matching is exact and case-sensitive, e.g. "Values_Array" gives "one_by_one".
  if (name == "values_array" || name == "simple_upsert") return name;
  return "one_by_one";
}

std::unique_ptr<TDBWriteExecutor> CreateWriteExecutor(const std::string& name) {
  std::string effective = EffectiveStrategyName(name);
  if (effective == "values_array") return std::make_unique<TValuesArrayExecutor>();
  if (effective == "simple_upsert") return std::make_unique<TSimpleUpsertExecutor>();
  return std::make_unique<TOneByOneExecutor>();
}

int EffectiveCommitCount(int helperCommitCount) {
  // Zero is a valid setting at any level and wins over the levels below it.
  if (runCommitCount >= 0) return runCommitCount;
  if (TDBImportSettings::CommitCount >= 0) return TDBImportSettings::CommitCount;
  return helperCommitCount;
}

// Every negative value collapses to the unset marker -1.
void SetRunCommitCount(int count) { runCommitCount = count < 0 ? -1 : count; }

}  // namespace tabulon
