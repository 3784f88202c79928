/*
 * Runs one write into a database table. BeforeWork resets the per-run state and runs the subclass
 * hook, which may set skip_. It then rolls back a transaction left open, empties the table for
 * "replace" mode, and builds and prepares the write strategy chosen by name. Rows then arrive
 * either through BeginRecord, SetValue and Write, or, when the strategy is the one-by-one
 * executor, through the convert-ahead and group methods. Both paths share counter_ as the index of
 * the next row. AfterWork takes the strategy out before finishing it.
 */
#include "dbtarget/UniDBWriter.h"

#include "dbtarget/DBHelper.h"
#include "dbtarget/DBTableStruct.h"
#include "dbtarget/OneByOneExecutor.h"
#include "dbtarget/UniConnection.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {

TUniDBWriter::TUniDBWriter() = default;
TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection* connection) { query_.SetConnection(connection); }

// The run state is reset before OnBeforeWork, so a skip_ or strategy left by an earlier run never
// carries over.
void TUniDBWriter::BeforeWork() {
  counter_ = 0;
  skip_ = false;
  strategy_.reset();
  oneByOne_ = nullptr;
  if (FieldNames().empty()) throw EError("FieldNames is not init.");
  OnBeforeWork();
  // With skip_ set no strategy is built; SetValue and Write then return quietly instead of
  // throwing.
  if (skip_) return;
  TUniConnection* conn = Connection();
  if (!conn) throw EError("TUniDBWriter.BeforeWork: the writer has no database connection.");
  // A transaction an earlier run left open would swallow the clearing below and
  // be rolled back by the strategy.
  if (creator_.DBHelper().UseTransaction() && conn->Connected() && conn->InTransaction()) {
    TLog::Global().Info("TUniDBWriter.BeforeWork: rolling back a transaction left open by an earlier run.");
    conn->Rollback();
  }
  // A run that goes on with an earlier run's rows keeps them.
  const bool replace = AsciiLower(Trim(GetWriteMode())) == "replace" && !continuing_;
  // When the strategy clears inside its own transaction, the clear is left to it through
  // ClearFirst instead.
  if (replace && !ClearsInRunTransaction()) ClearTable();
  OnAfterClear();
  ChooseStrategy();
  // A non-empty RequestedStrategy overrides ChooseStrategy. The name then kept is what
  // EffectiveStrategyName answers, and WritesInBatches compares that name.
  if (!RequestedStrategy.empty()) strategyName_ = RequestedStrategy;
  strategyName_ = EffectiveStrategyName(strategyName_);
  strategy_ = CreateStrategy(strategyName_);
  strategy_->SqlCreator = &creator_;
  strategy_->FieldNames = &FieldNames();
  strategy_->ClearFirst = replace && ClearsInRunTransaction();
  strategy_->SetQuery(&query_);
  strategy_->BeforeCommit = commitHook_;
  // A failing Prepare drops the strategy, so AfterWork takes the no-strategy path and later
  // SetValue or Write calls throw.
  try {
    strategy_->Prepare();
  } catch (...) {
    strategy_.reset();
    throw;
  }
  // A non-owning view of strategy_, null for any other strategy kind; every convert-ahead method
  // needs it.
  oneByOne_ = dynamic_cast<TOneByOneExecutor*>(strategy_.get());
}

void TUniDBWriter::ConvertValue(int64_t rowIndex, int fieldIndex, const std::string& text, TConvertedValue& value,
                                std::string& notes) {
  if (!oneByOne_) throw EError("TUniDBWriter.ConvertValue: the writer does not convert ahead.");
  oneByOne_->ConvertAhead(rowIndex, fieldIndex, text, value, notes);
}

void TUniDBWriter::SetConvertedValue(int fieldIndex, const TConvertedValue& value, const std::string& text) {
  if (!oneByOne_) throw EError("TUniDBWriter.SetConvertedValue: the writer does not convert ahead.");
  oneByOne_->BindConverted(fieldIndex, value, text);
}

void TUniDBWriter::SetConvertedValues(const TConvertedValue* values, const std::string* texts, int count,
                                      int& failedAt) {
  if (!oneByOne_) {
    // failedAt is set before throwing, so the caller sees the row failing at its first column.
    failedAt = 0;
    throw EError("TUniDBWriter.SetConvertedValue: the writer does not convert ahead.");
  }
  oneByOne_->BindConvertedRow(values, texts, count, failedAt);
}

void TUniDBWriter::SetRowNotes(std::string& notes) {
  if (oneByOne_) oneByOne_->SetRowDateText(notes);
}

int TUniDBWriter::GroupRows() const { return oneByOne_ ? oneByOne_->GroupRows(counter_) : 0; }

bool TUniDBWriter::WriteGroup(const TConvertedRow* rows, int count, int columns) {
  keptOfGroup_ = 0;
  if (!oneByOne_ || count <= 0) return false;
  creator_.BeginRecordDates();
  // On a partial failure counter_ grows only by the rows the executor kept. For example, with 10
  // rows sent and 7 kept, counter_ grows by 7, and NextRowIndex names the first row not written.
  if (!oneByOne_->WriteGroup(counter_, rows, count, columns)) {
    keptOfGroup_ = oneByOne_->RowsKeptOfGroup();
    counter_ += keptOfGroup_;
    return false;
  }
  counter_ += count;
  return true;
}

bool TUniDBWriter::TakesShortGroups() const { return oneByOne_ && oneByOne_->TakesShortGroups(); }

// TRUNCATE is tried first, and its failure is only logged at debug level. DELETE is the fallback,
// and only its failure is raised.
void TUniDBWriter::ClearTable() {
  TUniConnection& conn = *Connection();
  std::string truncate = creator_.GetTruncateSql();
  try {
    conn.ExecSQL(truncate);
    return;
  } catch (const std::exception& e) {
    TLog::Global().Debug("TUniDBWriter.BeforeWork: " + truncate + ": " + e.what());
  }
  std::string del = creator_.GetDeleteSql();
  try {
    conn.ExecSQL(del);
  } catch (const std::exception& e) {
    throw EError(del + "\r\n" + e.what());
  }
}

void TUniDBWriter::AfterWork() {
  if (!strategy_) {
    OnAfterWork();
    return;
  }
  // The strategy is moved out before Finish, so even when Finish throws it is destroyed and a
  // later AfterWork takes the no-strategy path. OnAfterWork is skipped in that case.
  std::unique_ptr<TDBWriteExecutor> strategy = std::move(strategy_);
  oneByOne_ = nullptr;
  strategy->Finish();
  OnAfterWork();
}

void TUniDBWriter::BeginRecord() {
  creator_.BeginRecordDates();
  if (strategy_) strategy_->BeginRow();
}

void TUniDBWriter::SetValue(int fieldIndex, const std::string& text) {
  if (!strategy_) {
    if (skip_) return;
    throw EError("TUniDBWriter.SetValue: the writer is not prepared (BeforeWork).");
  }
  strategy_->SetValue(counter_, fieldIndex, text);
}

void TUniDBWriter::Write() {
  if (!strategy_) {
    if (skip_) return;
    throw EError("TUniDBWriter.Write: the writer is not prepared (BeforeWork).");
  }
  // The index is taken before the increment, so the first row of a run is row 0.
  int64_t row = counter_++;
  strategy_->WriteRow(row);
}

std::string TUniDBWriter::FailedRowsText() const { return strategy_ ? strategy_->FailedRowsText : std::string(); }

int64_t TUniDBWriter::UnsavedRows() const { return strategy_ ? strategy_->PendingRows : 0; }

std::string TUniDBWriter::DestDesc() const { return "To Table: " + creator_.GetQualifiedTableName(); }

}  // namespace tabulon
