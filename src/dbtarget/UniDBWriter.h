// TUniDBWriter: the database writer over a data-access connection. BeforeWork
// empties the table in "Replace" mode and sets up the write strategy; every value
// and every finished row then goes to the strategy; AfterWork lets it finish.
#pragma once

#include <memory>
#include <string>

#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/DBWriter.h"
#include "dbtarget/UniQuery.h"

namespace tabulon {

class TUniConnection;
class TOneByOneExecutor;

class TUniDBWriter : public TDBWriter {
 public:
  TUniDBWriter();
  ~TUniDBWriter() override;

  // The target connection (not owned).
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return query_.Connection(); }

  // Fails with "FieldNames is not init." when there are no fields; a failing
  // clear fails with the DELETE text + CR LF + the database's message.
  void BeforeWork() override;
  void AfterWork() override;
  // Tells the strategy that a new record starts.
  void BeginRecord() override;
  void SetValue(int fieldIndex, const std::string& text) override;
  void Write() override;
  bool WritesInBatches() const override { return strategyName_ != "one_by_one"; }
  std::string FailedRowsText() const override;
  int64_t UnsavedRows() const override;
  // With the one-by-one strategy: its conversion runs ahead, its binding here.
  bool ConvertsAhead() const override { return oneByOne_ != nullptr; }
  int64_t NextRowIndex() const override { return counter_; }
  void ConvertValue(int64_t rowIndex, int fieldIndex, const std::string& text, TConvertedValue& value,
                    std::string& notes) override;
  void SetConvertedValue(int fieldIndex, const TConvertedValue& value, const std::string& text) override;
  void SetConvertedValues(const TConvertedValue* values, const std::string* texts, int count, int& failedAt) override;
  void SetRowNotes(std::string& notes) override;
  int GroupRows() const override;
  bool WriteGroup(const TConvertedRow* rows, int count, int columns) override;
  int RowsKeptOfGroup() const override { return keptOfGroup_; }
  bool TakesShortGroups() const override;
  // "To Table: " + the qualified table name.
  std::string DestDesc() const override;
  void SetCommitHook(std::function<void()> hook) override { commitHook_ = std::move(hook); }
  TUniConnection* HookConnection() const override { return Connection(); }
  void SetContinuing(bool value) override { continuing_ = value; }

  // --- virtual slots added here, in this order ---
  // Sets the strategy name (base: "one_by_one").
  virtual void ChooseStrategy() { strategyName_ = "one_by_one"; }
  virtual void OnBeforeWork() {}
  virtual void OnAfterClear() {}
  virtual void OnAfterWork() {}
  // True when "Replace" empties the table in the strategy's own transaction
  // (ClearFirst), so a run that fails at its start leaves the old rows.
  virtual bool ClearsInRunTransaction() const { return false; }
  // The strategy of that (effective) name; a kind may serve every name with its own.
  virtual std::unique_ptr<TDBWriteExecutor> CreateStrategy(const std::string& name) {
    return CreateWriteExecutor(name);
  }

  // The strategy a run asked for; set by ChooseStrategy.
  const std::string& StrategyName() const { return strategyName_; }
  // A strategy requested by name for the runs of this writer ("values_array",
  // "simple_upsert"); empty leaves the choice to ChooseStrategy.
  std::string RequestedStrategy;
  TDBWriteExecutor* Strategy() const { return strategy_.get(); }
  int64_t RecordCount() const { return counter_; }

 protected:
  std::string strategyName_ = "one_by_one";
  bool skip_ = false;

 private:
  void ClearTable();

  TUniQuery query_;
  std::unique_ptr<TDBWriteExecutor> strategy_;
  std::function<void()> commitHook_;
  bool continuing_ = false;
  // Read by the converting thread at every value; the counter is changed at every row
  // by the writing thread (see kCacheLine).
  alignas(kCacheLine) TOneByOneExecutor* oneByOne_ = nullptr;  // strategy_, when it is that one
  alignas(kCacheLine) int64_t counter_ = 0;
  int keptOfGroup_ = 0;
};

}  // namespace tabulon
