// TOneByOneExecutor: SQLite's write strategy — one prepared statement per run
// (INSERT, UPDATE or INSERT OR REPLACE by write mode), every value bound by the
// type of its field, one execution per row, and a commit every GetCommitCount
// rows (1000) and at the end.
//
// Design note: this is the loop every imported row goes through, so it binds
// each value to the query's compiled statement as it arrives (parameter indexes
// looked up once per run) and steps the statement itself, instead of going
// through the query's general by-name binding. A field the row left without a
// value is bound NULL before the statement runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FieldType.h"
#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/UniQuery.h"

namespace tabulon {

class TDBHelper;

class TOneByOneExecutor : public TDBWriteExecutor {
 public:
  // What was bound to a field's parameter by the last SetValue.
  using TBoundValue = TConvertedValue;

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
  void BeginRow() override { ++serial_; }

  // SetValue in two halves, for a converting thread ahead of the writing one:
  // ConvertAhead only reads what Prepare set up (and the builder's parsers, which
  // the writing thread then leaves alone); BindConverted binds on the writing
  // thread. Bound() then tells the kind and numbers, not the text.
  void ConvertAhead(int64_t rowIndex, int fieldIndex, const std::string& text, TConvertedValue& value,
                    std::string& dateText);
  void BindConverted(int fieldIndex, const TConvertedValue& value, const std::string& text);
  // BindConverted for the fields 0 to count-1 of a row; `failedAt` names the field
  // that failed (see TDataWriter::SetConvertedValues).
  virtual void BindConvertedRow(const TConvertedValue* values, const std::string* texts, int count, int& failedAt);
  // The date texts of the row about to be written, for the message of a failing row.
  void SetRowDateText(std::string& dateText) { dateText_.swap(dateText); }

  // Rows of the next WriteGroup for a first row of index rowIndex; 0 when this run
  // writes row by row (see TDataWriter::GroupRows) or a commit falls inside.
  virtual int GroupRows(int64_t rowIndex) const;
  // Binds and writes `count` rows (GroupRows) in one statement and commits when
  // due after the last; false when the statement failed and kept none of them.
  virtual bool WriteGroup(int64_t rowIndex, const TConvertedRow* rows, int count, int columns);
  // After a WriteGroup that answered false: the rows from the first it stored.
  virtual int RowsKeptOfGroup() const { return 0; }
  virtual bool TakesShortGroups() const { return false; }

  // The connection's "UseUnicode" option as read by Prepare. Texts are stored as
  // UTF-8 whatever it says; it only marks text parameters as wide strings.
  bool UseUnicode() const { return useUnicode_; }
  const TBoundValue& Bound(int fieldIndex) const { return fields_.at(static_cast<size_t>(fieldIndex)).Value; }

 protected:
  // How a field's values are bound, decided once per run from its type.
  enum class TRule : unsigned char { LargeObject, Integer, Boolean, Float, Date, Text };
  struct alignas(kCacheLine) TField {
    int Index = 0;  // the statement's parameter number
    TFieldType Type = ftUnknown;
    TRule Rule = TRule::Text;
    bool HasNullText = false;
    std::string NullText;
    // Set by the writing thread at every row; what is above is read by the converting one.
    alignas(kCacheLine) uint64_t Serial = 0;  // the row that last set the value
    TBoundValue Value;
  };
  // The field the converted value goes to, with its kind, type and number taken over.
  TField& TakeConverted(int fieldIndex, const TConvertedValue& value);
  // The first steps of Prepare that do not depend on the statement: the helper,
  // the commit interval, the connection's options.
  void StartPrepare();
  // Sets field i's binding rule and null text for the parameter of that number.
  void SetUpField(int i, int parameterIndex);
  // Hands a converted value to the target (base: binds it to the statement).
  virtual void BindValue(const TField& field, const TBoundValue& v, const std::string& text);

  const TField& FieldAt(int fieldIndex) const {
    if (fieldIndex < 0 || static_cast<size_t>(fieldIndex) >= fields_.size()) NoField(fieldIndex);
    return fields_[static_cast<size_t>(fieldIndex)];
  }
  [[noreturn]] static void NoField(int fieldIndex);
  void Convert(const TField& field, int fieldIndex, const std::string& text, TBoundValue& v, int64_t rowIndex,
               std::string& dateText, bool ahead);

 private:
  // The statement's own code for binding v (0: done).
  int BindOne(TabSqlStmt* stmt, const TField& field, const TBoundValue& v, const std::string& text);
  TabSqlStmt* Statement() const {
    TabSqlStmt* stmt = Query ? Query->Statement() : nullptr;
    return stmt ? stmt : NoStatement();
  }
  [[noreturn]] TabSqlStmt* NoStatement() const;
  // Prepares the grouped INSERT where writing rows in groups stores exactly what
  // writing them one by one stores; otherwise groupRows_ stays 0.
  void PrepareGroup(const std::string& statement);

  const TabSqlEngineApi* api_ = nullptr;  // the engine of the prepared statement
  // The grouped INSERT: groupRows_ rows of the fields' values, parameters in order.
  std::unique_ptr<TUniQuery> groupQuery_;
  int groupRows_ = 0;

 protected:
  // Read by the converting thread at every value: not on the line of the row
  // counters above, which the writing thread changes at every row (see kCacheLine).
  alignas(kCacheLine) std::unique_ptr<TDBHelper> helper_;
  std::string provider_;
  bool useUnicode_ = false;
  bool useTransaction_ = true;
  bool update_ = false;  // the statement is an UPDATE: a row may match no key
  std::vector<TField> fields_;
  // Changed at every row by the writing thread.
  alignas(kCacheLine) uint64_t serial_ = 1;
  std::string dateText_;
};

}  // namespace tabulon
