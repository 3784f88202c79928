// TDataWriter: what every target presents to the engine. The engine calls, in
// order: WantsSourceTableStruct / InitBySourceTableStruct, WantsSourceSample /
// ReadSourceSample, DestDesc, BeforeWork, then per record BeginRecord, one
// SetValue per target field in order, Write; finally AfterWork.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FieldType.h"
#include "platform/Errors.h"
#include "values/DateFormatParser.h"

namespace tabulon {

class TTableStruct;
class TUniConnection;

// The target can take no more rows (disk full, I/O error, read-only file, a
// transaction the database ended): the item must stop, not go on row by row.
// RowsNotSaved counts rows written earlier that the failure undid; CurrentRow
// says what became of the row being written when it happened. OutcomeUnknown:
// the connection was lost during the commit of those rows, so whether the
// database kept them is not known.
class ETargetFault : public EError {
 public:
  enum TCurrentRow { crWritten, crRejected, crNotSaved };
  ETargetFault(const std::string& message, int64_t rowsNotSaved, TCurrentRow currentRow, bool outcomeUnknown = false)
      : EError(message), RowsNotSaved(rowsNotSaved), CurrentRow(currentRow), OutcomeUnknown(outcomeUnknown) {}
  int64_t RowsNotSaved;
  TCurrentRow CurrentRow;
  bool OutcomeUnknown;
};

// The database ran the row's statement and stored nothing: the table's ON
// CONFLICT IGNORE (or a trigger) skipped the row, or an update found no row with
// its key.
class ERowNotStored : public EError {
 public:
  enum TReason { nsIgnored, nsNoKey };
  ERowNotStored(const std::string& message, TReason reason) : EError(message), Reason(reason) {}
  TReason Reason;
};

// Values of a date field that fit no date layout and were stored as written.
struct TKeptDates {
  std::string Field;
  int64_t Count = 0;
  std::string First;  // the first such value
};

// What a value is bound as.
enum class TValueKind { Null, Integer, Float, Text, Blob };

// A value converted for its target field ahead of writing (see
// TDataWriter::ConvertsAhead).
struct TConvertedValue {
  TValueKind Kind = TValueKind::Null;
  TFieldType DataType = ftUnknown;  // the field's declared type
  int64_t Integer = 0;
  double Float = 0;
  std::string Text;      // text and blob values
  bool AsGiven = false;  // a text value that is the row's text itself (not copied into Text)
  bool KeptDate = false;  // a date value that fit no layout, kept as written (counted when bound)
};

// One row converted ahead: a value and its text per field (see
// TDataWriter::WriteGroup).
struct TConvertedRow {
  const TConvertedValue* Values;
  const std::string* Texts;
};

class TDataWriter {
 public:
  virtual ~TDataWriter() = default;
  virtual const std::vector<std::string>& FieldNames() const = 0;
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void BeginRecord() {}
  virtual void SetValue(int fieldIndex, const std::string& text) {
    (void)fieldIndex;
    (void)text;
  }
  virtual void Write() {}
  // True when rows reach the target in groups, so a failure concerns FailedRowsText
  // rather than the current source row.
  virtual bool WritesInBatches() const { return false; }
  virtual std::string FailedRowsText() const { return std::string(); }
  virtual std::string DestDesc() const { return std::string(); }
  virtual bool WantsSourceTableStruct() const { return true; }
  virtual void InitBySourceTableStruct(TTableStruct& tableStruct) { (void)tableStruct; }
  virtual bool WantsSourceSample() const { return false; }
  virtual void ReadSourceSample(const TSampleRows& rows) { (void)rows; }
  // Rows written since the last commit: what a failing commit would undo.
  virtual int64_t UnsavedRows() const { return 0; }
  // Per date field, the values bound as written since the last Forget (fields
  // without any are left out).
  virtual std::vector<TKeptDates> DatesKeptAsWritten() const { return {}; }
  virtual void ForgetDatesKeptAsWritten() {}
  // The current record was rejected: its values are not counted as kept.
  virtual void ForgetRecordDates() {}

  // Converting values may run ahead of writing them, on another thread. Between
  // BeforeWork and AfterWork, ConvertValue is then called on one thread and every
  // other operation on another; ConvertValue touches nothing the others use.
  virtual bool ConvertsAhead() const { return false; }
  // The index the next row will have in Write (rows that reached Write so far).
  virtual int64_t NextRowIndex() const { return 0; }
  // Converts the text of one field of the row with that index, as SetValue would,
  // and fails as SetValue fails (nothing is bound). `notes` collects what the row
  // keeps for the messages of a failing Write (see SetRowNotes).
  virtual void ConvertValue(int64_t rowIndex, int fieldIndex, const std::string& text, TConvertedValue& value,
                            std::string& notes) {
    (void)rowIndex, (void)fieldIndex, (void)text, (void)value, (void)notes;
  }
  // Binds a converted value (SetValue without the conversion). `text` is the text
  // it was converted from and must stay unchanged until Write.
  virtual void SetConvertedValue(int fieldIndex, const TConvertedValue& value, const std::string& text) {
    (void)fieldIndex, (void)value, (void)text;
  }
  // SetConvertedValue for the fields 0 to count-1 in order, in one call. When one
  // fails, `failedAt` says which (the fields before it are bound) and the failure
  // is raised as SetConvertedValue raises it.
  virtual void SetConvertedValues(const TConvertedValue* values, const std::string* texts, int count, int& failedAt) {
    for (failedAt = 0; failedAt < count; ++failedAt) SetConvertedValue(failedAt, values[failedAt], texts[failedAt]);
    failedAt = -1;
  }
  // Hands the row's notes (from ConvertValue) over before its Write.
  virtual void SetRowNotes(std::string& notes) { (void)notes; }

  // Rows converted ahead may reach the target several at a time: one statement
  // for a group costs the database far less than one per row. GroupRows says how
  // many rows the next WriteGroup takes (0: none now — the target writes row by
  // row, or a commit falls inside the group).
  virtual int GroupRows() const { return 0; }
  // Writes GroupRows() rows of `columns` converted values each (what
  // SetConvertedValues takes, no notes, no date kept as written), as BeginRecord,
  // SetConvertedValues and Write would have written them one by one. False when
  // the database refused the group and kept none of it: the caller then writes the
  // rows one by one, which reports each failing row where it fails. Raises
  // ETargetFault when the target can take no more rows.
  virtual bool WriteGroup(const TConvertedRow* rows, int count, int columns) {
    (void)rows, (void)count, (void)columns;
    return false;
  }
  // After a WriteGroup that answered false: how many rows from the group's first
  // the target stored all the same (0: none). The row after them is the one it
  // refused; the caller writes that one alone, and goes on from the next.
  virtual int RowsKeptOfGroup() const { return 0; }
  // True when a group may hold fewer rows than GroupRows says (down to 2): the
  // target gains from any group, not only from one of that size. After a group
  // it refused and kept none of, only the group's first row is then written
  // alone; the rest form the next group.
  virtual bool TakesShortGroups() const { return false; }

  // What must commit with the rows (a resume checkpoint): the hook runs inside
  // every transaction the writer commits, just before the commit, on the writing
  // thread, through HookConnection. When it fails, the commit fails as a commit
  // does (ETargetFault). Set before BeforeWork; targets that commit nothing keep
  // it unused (and answer no connection).
  virtual void SetCommitHook(std::function<void()> hook) { (void)hook; }
  virtual TUniConnection* HookConnection() const { return nullptr; }
  // The run goes on with rows an earlier run left in the table: replace mode must
  // not empty it again.
  virtual void SetContinuing(bool value) { (void)value; }
};

}  // namespace tabulon
