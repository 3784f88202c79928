// The two write strategies that send values inside the SQL text (the literal
// form of TSqlCreator.ApplyValue), sharing this file:
//  TValuesArrayExecutor ("values_array"): one INSERT with up to 100 rows; when it
//    fails, each row of it is tried alone and the failing ones are reported.
//  TSimpleUpsertExecutor ("simple_upsert"): per row an UPDATE by the key field,
//    then an INSERT when the UPDATE changed nothing.
// Both run in transactions committed like the one-by-one strategy's.
#pragma once

#include <string>
#include <vector>

#include "dbtarget/DBWriteExecutor.h"

namespace tabulon {

class TValuesArrayExecutor : public TDBWriteExecutor {
 public:
  // Fails with "TValuesArrayExecutor.Prepare, the statement has no VALUES part:"
  // + CR LF + the statement for a write mode without one (Update).
  void Prepare() override;
  void Finish() override;
  void WriteRow(int64_t rowIndex) override;
  void SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) override;
  void BeginRow() override { current_ = rowTemplate_; }

  const std::string& Head() const { return head_; }
  const std::string& RowTemplate() const { return rowTemplate_; }

 private:
  void Flush();

  std::string head_;
  std::string rowTemplate_;
  std::string current_;
  std::vector<std::string> pending_;
  int commitCount_ = 0;
  int64_t sinceCommit_ = 0;
};

class TSimpleUpsertExecutor : public TDBWriteExecutor {
 public:
  void Prepare() override;
  void Finish() override;
  void WriteRow(int64_t rowIndex) override;
  void SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) override;
  void BeginRow() override;

 private:
  std::string updateTemplate_, insertTemplate_;
  std::string update_, insert_;
  int commitCount_ = 0;
};

}  // namespace tabulon
