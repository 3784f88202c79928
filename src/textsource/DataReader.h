// TDataReader: how the engine, the sampling step and the previews see every
// source: open, walk forward record by record, column names and values as texts,
// a record estimate, rewind to a record. Values and names are handed out by
// reference; a reference stays valid until the reader moves (Next, GotoIndex,
// Close).
#pragma once

#include <cstdint>
#include <string>

#include "core/RttiUtil.h"

namespace tabulon {

// Records a reader read otherwise than line by line as written.
struct TReadNotes {
  int64_t PaddedRows = 0;          // fewer values than columns, padded with empty ones
  int64_t ExtraValueRows = 0;      // more values than columns: the extra ones are not read
  int64_t JoinedRecords = 0;       // joined from several lines outside a quoted value
  int64_t FirstJoinedLine = 0;     // the first line of the first of them
  int64_t UnclosedQuoteLine = 0;   // a quoted value the end of the file left open began here (0: none)
  int64_t UnclosedQuoteLines = 0;  // the lines read into it
  bool CutCharacter = false;       // the file ends inside a character: the last value was cut
};

// Where a record ends in its source, for a reading that goes on after it: the
// records read up to it (as the reader's PositionParts counts them), the source's
// lines up to it, and the byte offset just after it (-1: the source cannot tell).
struct TResumePlace {
  int64_t Records = 0;
  int64_t Lines = 0;
  int64_t Offset = -1;
};

class TDataReader : public TObject {
 public:
  // 1-based index of the current record (0 before the first).
  virtual int64_t CurrentIndex() const { return currentIndex_; }
  // Where the reader stands, for messages: " Row " + index.
  virtual std::string PositionText() const;
  // PositionText as its word and number (" Line ", 12), so the place of many rows
  // can be kept without building their texts; false when PositionText is no such
  // pair.
  virtual bool PositionParts(const char*& word, int64_t& number) const {
    (void)word, (void)number;
    return false;
  }
  virtual bool HasHeader() const { return hasHeader_; }
  void SetHasHeader(bool value) { hasHeader_ = value; }
  virtual std::string DebugText() const;
  // Prepares for reading and positions on the first record.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void OpenAll() { Open(); }
  // Open when only the first `count` records will be read.
  virtual void OpenFirst(int count) {
    (void)count;
    Open();
  }
  // Positions on the record with that 1-based index; answers the index reached.
  virtual int64_t GotoIndex(int64_t index) = 0;
  // A current record exists.
  virtual bool HasNext() const = 0;
  virtual void Next() = 0;
  virtual const std::string& ColumnName(int index) = 0;
  virtual const std::string& ColumnValue(int index) = 0;
  // The value as the writer should receive it.
  virtual const std::string& FilteredValue(int index) { return ColumnValue(index); }
  // Number of records; may be an upper estimate.
  virtual int64_t RecordCount() = 0;
  virtual int ColumnCount() = 0;
  virtual bool NoRecordCount() const { return false; }
  // One-line description of the source.
  virtual std::string SourceDesc() const = 0;
  // Path of the file that receives rejected rows.
  virtual std::string BadFileName() const = 0;
  // What the reader noticed in the data records since it was positioned on its first.
  virtual TReadNotes ReadNotes() const { return {}; }
  // The number of the source's last line, as PositionParts counts (0: unknown).
  virtual int64_t LastLineNumber() { return 0; }
  // Where the current record ends (see TResumePlace); false when the reader cannot
  // say (it then cannot go on from there either).
  virtual bool ResumePlace(TResumePlace& place) const {
    (void)place;
    return false;
  }
  // Once open, makes the next positioning (GotoIndex) go on after the record `place`
  // names instead of from the start: by the byte offset, without reading what lies
  // before it. False when the reader cannot.
  virtual bool ResumeAt(const TResumePlace& place) {
    (void)place;
    return false;
  }

 protected:
  static const std::string& EmptyText();
  bool hasHeader_ = false;
  int64_t currentIndex_ = 0;
};

}  // namespace tabulon
