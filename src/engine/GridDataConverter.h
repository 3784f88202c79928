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
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbtarget/DataWriter.h"
#include "engine/ConvertStatus.h"

namespace tabulon {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;
class ETargetFault;

class TIterativeConverter {
 public:
  virtual ~TIterativeConverter() = default;
  bool Stopped = false;
  int64_t ErrorsToAllow = 0;
  TConvertStatus& Status() { return status_; }
  int64_t DataIndex() const { return dataIndex_; }
  // The loop step being performed ("HasNext", "ConvertOneRecord", ...), or empty.
  const std::string& StepName() const { return step_; }
  // The item ended early because the source or the target failed as a whole.
  bool Faulted() const { return faulted_; }
  // Why the item ended early (Faulted), or empty.
  const std::string& FaultText() const { return faultText_; }

  // Init, StartConvert, the record loop, EndConvert; Cleanup in every case.
  void Execute();

  virtual void Init() {}
  virtual void StartConvert();
  virtual void EndConvert();
  virtual void Cleanup() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool HasNoRowCount() { return status_.TotalRows == -1; }
  virtual void CalcTotalRows() = 0;
  virtual int64_t CurrentIndex() = 0;
  // Rows converted so far.
  virtual int64_t ConvertedCount();

 protected:
  bool ShouldStop();
  // A failure outside the rows: reported, not counted.
  void HandleError(const std::string& error);
  // A failing row: counted, reported, the first five logged.
  void RowError(const std::string& description, const std::string& error);

  TConvertStatus status_;
  int64_t loggedErrors_ = 0;
  int64_t dataIndex_ = 0;
  std::string step_;
  bool faulted_ = false;
  std::string faultText_;
};

class TGridDataConverter : public TIterativeConverter {
 public:
  // What the item's reader and writer noticed, taken as the item ends.
  struct TItemNotes {
    int64_t PaddedRows = 0;
    int64_t ExtraValueRows = 0;
    std::vector<TKeptDates> KeptDates;
    std::string BadFile;  // the rejected-rows file, when it holds rows
  };
  const TItemNotes& Notes() const { return notes_; }

  void SetConvertItem(TConvertItem* item) { item_ = item; }
  TConvertItem* ConvertItem() const { return item_; }

  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool HasNoRowCount() override;
  void CalcTotalRows() override;
  int64_t CurrentIndex() override;
  int64_t ConvertedCount() override { return written_ > lostWritten_ ? written_ - lostWritten_ : 0; }
  // Rows of earlier items into the same table that this item's lost transaction undid.
  int64_t LostOfEarlierItems() const { return lostWritten_ > written_ ? lostWritten_ - written_ : 0; }

 private:
  void ReadError(const std::string& error);
  void TargetFault(const ETargetFault& fault, bool inLoop);
  void SetValueError(int column, const std::string& value, const std::string& error);
  void WriteError(const std::string& error);

  TConvertItem* item_ = nullptr;
  int columnCount_ = 0;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  TBadFileCreator* badFile_ = nullptr;
  int64_t written_ = 0;      // rows the writer took
  int64_t lostWritten_ = 0;  // of those, rows a lost transaction undid
  std::string firstUnsaved_;  // position of the first row since the last commit
  TItemNotes notes_;
};

}  // namespace tabulon
