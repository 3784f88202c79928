// TOneByOneExecutor: SQLite's write strategy — one prepared statement per run
// (INSERT, UPDATE or INSERT OR REPLACE by write mode), every value bound by the
// type of its field, one execution per row, and a commit every GetCommitCount
// rows (1000) and at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/FieldType.h"

namespace tabulon {

class TDBHelper;
class TParam;

class TOneByOneExecutor : public TDBWriteExecutor {
 public:
  TOneByOneExecutor();
  ~TOneByOneExecutor() override;

  // Rolls back a transaction left open by an earlier run, builds and prepares the
  // statement, starts the run's transaction and finds each field's parameter.
  // Fails with the statement text + CR LF + the database's message.
  void Prepare() override;
  // Commits what is left and releases the statement.
  void Finish() override;
  // Runs the statement with the bound values; commits after every BatchSize-th
  // row. Fails with the statement text + CR LF + the database's message; the
  // transaction stays open and later rows continue in it.
  void WriteRow(int64_t rowIndex) override;
  // Binds Text to the field's parameter by the field's type. Fails with
  // "TOneByOneExecutor.SetValue " + field + CR LF + the conversion's message.
  void SetValue(int64_t rowIndex, int fieldIndex, const std::string& text) override;
  // Also makes the helper of the query connection's kind.
  void SetQuery(TUniQuery* query) override;
  void BeginRow() override;

  // The connection's "UseUnicode" option as read by Prepare. Texts are stored as
  // UTF-8 whatever it says; it only marks text parameters as wide strings.
  bool UseUnicode() const { return useUnicode_; }
  // The parameter of a field, as bound by the last SetValue.
  const TParam* Param(int fieldIndex) const { return params_.at(static_cast<size_t>(fieldIndex)); }

 private:
  void Bind(TParam& param, int fieldIndex, const std::string& text);

  std::unique_ptr<TDBHelper> helper_;
  std::string provider_;
  std::string dateText_;
  bool useUnicode_ = false;
  bool useTransaction_ = true;
  std::vector<TParam*> params_;
  std::vector<TFieldType> types_;
};

}  // namespace tabulon
