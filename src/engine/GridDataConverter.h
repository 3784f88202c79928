// The converter of one item. TIterativeConverter is the loop with its status,
// error limit and stop flag; TGridDataConverter moves the rows of the item's
// reader into its writer, one value at a time. They travel together.
//
// Read this first: a failing row never ends the item. Read, set-value and write
// errors are counted in the status, reported through OnError, the first five are
// logged, and set-value and write errors copy the row to the rejected-rows file;
// the loop then goes on until the error limit or Stop.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ConvertStatus.h"

namespace tabulon {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;

class TIterativeConverter {
 public:
  virtual ~TIterativeConverter() = default;
  bool Stopped = false;
  int64_t ErrorsToAllow = 0;
  TConvertStatus& Status() { return status_; }
  int64_t DataIndex() const { return dataIndex_; }
  // The loop step being performed ("HasNext", "ConvertOneRecord", ...), or empty.
  const std::string& StepName() const { return step_; }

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
};

class TGridDataConverter : public TIterativeConverter {
 public:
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

 private:
  void ReadError(const std::string& error);
  void SetValueError(int column, const std::string& value, const std::string& error);
  void WriteError(const std::string& error);

  TConvertItem* item_ = nullptr;
  int columnCount_ = 0;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  TBadFileCreator* badFile_ = nullptr;
};

}  // namespace tabulon
