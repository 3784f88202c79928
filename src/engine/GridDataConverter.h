// The converter of one item. TIterativeConverter is the loop with its status,
// error limit and stop flag; TGridDataConverter moves the rows of the item's
// reader into its writer, one value at a time. They travel together.
//
// Read this first: a failing row never ends the item. Value and write errors
// are counted in the status, reported through OnError, the first five are
// logged, and the row is copied to the rejected-rows file; the loop then goes on
// until the error limit or Stop. What is no fault of one row ends the item
// instead (Faulted): a source that cannot be read on (the rows before it are
// kept), or a target that can take no more rows (rows a lost transaction undid
// are counted as not saved). ConvertedRows counts rows actually written.
//
// Reading ahead: with two processors or more, a thread of its own reads the
// records, splits them and (when the writer allows it) converts their values,
// handing batches of ready rows to the loop through a bounded queue; the loop
// binds and writes them in order. Everything that meets the user happens in the
// loop, row by row, exactly where it happened when the loop read the rows itself:
// each row carries where the reader stood (index, position text), the lines the
// reading logged (replayed in their place), and what failed while it was read
// or converted. Rows read ahead of a stop are dropped unseen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbtarget/DataWriter.h"
#include "platform/CacheLine.h"
#include "engine/ConvertStatus.h"
#include "engine/ResumeRun.h"
#include "textsource/DataReader.h"

namespace tabulon {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;
class ETargetFault;
class ERowNotStored;

class TIterativeConverter {
 public:
  virtual ~TIterativeConverter() = default;
  bool Stopped = false;
  int64_t ErrorsToAllow = 0;
  TConvertStatus& Status() { return status_; }
  int64_t DataIndex() const { return dataIndex_; }
  // The loop step being performed ("HasNext", "ConvertOneRecord", ...), or empty.
  std::string StepName() const { return step_; }
  // The item ended early because the source or the target failed as a whole.
  bool Faulted() const { return faulted_; }
  // Why the item ended early (Faulted), or empty.
  const std::string& FaultText() const { return faultText_; }

  // Init, StartConvert, the record loop, EndConvert; Cleanup in every case.
  void Execute();
  // The record loop.
  virtual void RunLoop();

  virtual void Init() {}
  virtual void StartConvert();
  virtual void EndConvert();
  virtual void Cleanup() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool HasNoRowCount() { return status_.TotalRows == -1; }
  virtual void CalcTotalRows() = 0;
  // Takes the reader's count again: a count projected from the part of the
  // source read so far gets exact as reading goes on.
  virtual void RefreshTotalRows() {}
  virtual int64_t CurrentIndex() = 0;
  // Rows converted so far.
  virtual int64_t ConvertedCount();

 protected:
  bool ShouldStop();
  // After each row: counts, progress, the window's messages; false once the run
  // faulted.
  bool AfterRow();
  // A failure outside the rows: reported, not counted.
  void HandleError(const std::string& error);
  // A failing row: counted, reported, the first five logged.
  void RowError(const std::string& description, const std::string& error);

  TConvertStatus status_;
  int64_t loggedErrors_ = 0;
  int64_t dataIndex_ = 0;
  const char* step_ = "";  // a literal: set at every step of every row
  bool faulted_ = false;
  bool stoppedAtLimit_ = false;
  std::string faultText_;
};

class TGridDataConverter : public TIterativeConverter {
 public:
  // What the item's reader and writer noticed, taken as the item ends.
  struct TItemNotes {
    TReadNotes Read;
    std::vector<TKeptDates> KeptDates;
    std::string BadFile;  // the rejected-rows file, when it holds rows
    // The error limit ended the item: the rows rejected, the limit, and the lines
    // from FirstUnreadLine to LastLine that were not read.
    int64_t ErrorLimit = 0;
    int64_t RejectedAtLimit = 0;
    int64_t FirstUnreadLine = 0;
    int64_t LastLine = 0;
  };
  const TItemNotes& Notes() const { return notes_; }
  TGridDataConverter();
  ~TGridDataConverter() override;

  // Whether the rows are read ahead on a thread of their own (see the note at
  // the top). Auto: when the process may use two processors or more, unless the
  // environment variable TABULON_OVERLAP says "0" (or "1" to force it).
  enum class TOverlap { Auto, Off, On };
  static TOverlap Overlap;
  static bool OverlapInForce();

  void SetConvertItem(TConvertItem* item) { item_ = item; }
  TConvertItem* ConvertItem() const { return item_; }

  // Resuming (see ResumeRun.h). The run's settings (not owned; null: no
  // checkpoints), set before the first item; the store goes with the run.
  void SetResumeRun(TResumeRun* run);
  // The item about to run: its index in the session, and whether it goes on from
  // the run's checkpoint.
  void SetResumeItem(int64_t index, bool continues) {
    itemIndex_ = index;
    continues_ = continues;
  }
  // The commit about to come ends the session's import: it removes the checkpoint
  // rather than writing one.
  void SetFinishing(bool value) { finishing_ = value; }
  // The records read up to the last checkpoint this item wrote (0: none).
  int64_t CheckpointRecords() const { return checkpointRecords_; }
  // The item was refused: its file is not the one the checkpoint was written for.
  bool ResumeRefused() const { return resumeRefused_; }

  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool HasNoRowCount() override;
  void CalcTotalRows() override;
  void RefreshTotalRows() override;
  int64_t CurrentIndex() override;
  void RunLoop() override;
  int64_t ConvertedCount() override { return written_ > lostWritten_ ? written_ - lostWritten_ : 0; }
  // Rows of earlier items into the same table that this item's lost transaction undid.
  int64_t LostOfEarlierItems() const { return lostWritten_ > written_ ? lostWritten_ - written_ : 0; }

 private:
  struct TAheadRow;
  class TReadAhead;
  friend class TReadAhead;

  void ReadError(const std::string& error);
  void ConvertRecord();
  // Writes the checkpoint in the transaction about to commit (the writer's hook).
  void WriteCheckpoint();
  // The row just ended is the last one done (for the next checkpoint).
  void MarkDone();
  // The reader's notes with those of the stopped run this one goes on from.
  TReadNotes WithCarried(const TReadNotes& now) const;
  // Before the item's rows: the file's identity, checked against the checkpoint
  // when the item goes on from it.
  void PrepareResume();
  void TargetFault(const ETargetFault& fault, bool inLoop);
  void NotStored(const ERowNotStored& skipped);
  void SetValueError(int column, const std::string& value, const std::string& error);
  void WriteError(const std::string& error);
  // Write and what follows it, for the record whose values are set.
  void WriteRecord();
  // The rejected-rows copy of the current record.
  void WriteRejectedRow();
  // Where the reader stands, or stood for the row being written when reading ahead.
  std::string Position() const;
  const std::string& ValueOf(int column);
  // The reading thread's part: one record read (and converted) into `row`.
  void ReadAheadRow(TAheadRow& row, int64_t& rowIndex, bool convert);
  void CopyForBadFile(TAheadRow& row);
  void ConvertAheadRow(TAheadRow& row);
  static std::string ReadFaultText(const std::string& where, const std::string& error);

  // Read by the reading thread at every value; what follows `written_` is changed by
  // the writing thread at every row (see kCacheLine).
  alignas(kCacheLine) TConvertItem* item_ = nullptr;
  int columnCount_ = 0;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  TBadFileCreator* badFile_ = nullptr;
  alignas(kCacheLine) int64_t written_ = 0;  // rows the writer took
  int64_t lostWritten_ = 0;  // of those, rows a lost transaction undid
  std::string firstUnsaved_;  // position of the first row since the last commit
  TItemNotes notes_;

  // Reading ahead: the row being written and where the reader stood for it.
  bool ahead_ = false;
  TAheadRow* aheadRow_ = nullptr;
  int64_t aheadIndex_ = 0;
  std::string aheadPosition_;
  const char* aheadWord_ = nullptr;  // with aheadNumber_, the position when the reader gave its parts
  int64_t aheadNumber_ = 0;
  int64_t aheadRecordCount_ = -1;
  bool noRowCount_ = false;
  std::vector<std::string> names_;  // the column names, taken before reading ahead starts
  TReadNotes aheadRead_;  // the reader's notes at that row

  // Resuming: where the rows end in the source. Each row carries its place; the
  // one being written (writingPlace_, inFlight_ rows of it) or, between rows, the
  // last one done is where a commit's checkpoint says the import stands.
  TResumeRun* resumeRun_ = nullptr;
  std::shared_ptr<TResumeStore> store_;  // shared: an executor may be handed on whole
  bool streamItem_ = false;  // compressed or piped: resumed by passing over records
  bool tracking_ = false;  // places are taken (checkpoints are written)
  int64_t itemIndex_ = 0;
  bool continues_ = false;
  bool finishing_ = false;
  bool resumeRefused_ = false;
  TResumeCheckpoint itemMark_;  // the item's part of every checkpoint
  TResumePlace rowPlace_, writingPlace_, donePlace_;
  bool rowPlaceKnown_ = false, donePlaceKnown_ = false;
  // The reader's notes at those rows, and those of the stopped run it goes on from.
  TReadNotes rowRead_, writingRead_, doneRead_, carriedRead_;
  int64_t inFlight_ = 0;
  int64_t checkpointRecords_ = 0;
  int64_t committedCheckpointRecords_ = 0;  // before the checkpoint of the open transaction
};

}  // namespace tabulon
