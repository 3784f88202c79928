#include "engine/GridDataConverter.h"

#include <cstdio>

#include "dbtarget/DataWriter.h"
#include "dbtarget/DestOptions.h"
#include "engine/MessagePump.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "session/ConvertItem.h"
#include "session/ConvertMiscOptions.h"
#include "textsource/DataReader.h"
#include "textsource/SourceOptions.h"

namespace tabulon {

void TIterativeConverter::Execute() {
  step_.clear();
  faulted_ = false;
  faultText_.clear();
  try {
    Init();
    StartConvert();
    dataIndex_ = 0;
    step_ = "HasNext";
    while (HasNext() && !ShouldStop()) {
      step_ = "ConvertOneRecord";
      ConvertOneRecord();
      step_ = "DoAfterConvertOneRecord";
      status_.ConvertedRows = ConvertedCount();
      status_.FireProgress();
      PumpMessages();
      if (faulted_) break;
      step_ = "Next";
      Next();
      ++dataIndex_;
      if (faulted_) break;
      step_ = "HasNext";
    }
    EndConvert();
  } catch (...) {
    Cleanup();
    throw;
  }
  Cleanup();
}

int64_t TIterativeConverter::ConvertedCount() {
  int64_t converted = CurrentIndex() - status_.ErrorRows;
  return converted < 0 ? 0 : converted;
}

void TIterativeConverter::StartConvert() {
  Stopped = false;
  loggedErrors_ = 0;
  CalcTotalRows();
  status_.Start();
}

void TIterativeConverter::EndConvert() {
  status_.ConvertedRows = ConvertedCount();
  if (!Stopped && !faulted_) status_.FixTotal();
  status_.Finish();
}

// The row count of the reader is an estimate for progress: the loop ends with the
// source (or a row window's own end), never at the estimate.
bool TIterativeConverter::ShouldStop() {
  if (Stopped) return true;
  if (ErrorsToAllow > 0 && status_.ErrorRows > ErrorsToAllow) {
    status_.Message = "Maxinum error count (" + std::to_string(ErrorsToAllow) + ") exceeded. ";
    TLog::Global().Info(status_.Message);
    status_.FireNotify();
    return true;
  }
  return false;
}

void TIterativeConverter::HandleError(const std::string& error) {
  status_.ErrorMessage = "On record index " + std::to_string(CurrentIndex()) + ", " + error;
  status_.LastErrorIsRow = false;
  if (faulted_ && faultText_.empty()) faultText_ = error;
  status_.FireError();
  TLog::Global().Error(error);
}

void TIterativeConverter::RowError(const std::string& description, const std::string& error) {
  ++status_.ErrorRows;
  status_.ErrorMessage = description + "\r\n" + error;
  status_.LastErrorIsRow = true;
  status_.FireError();
  if (loggedErrors_ < 5) {
    ++loggedErrors_;
    TLog::Global().Error(error);
  }
}

// ---- TGridDataConverter ---------------------------------------------------

namespace {
void InitStep(const char* name) { TLog::Global().Debug(std::string("TGridDataConverter.Init ") + name); }
}  // namespace

void TGridDataConverter::Init() {
  notes_ = TItemNotes();
  InitStep("ConvertItem.Prepare");
  item_->Prepare();
  InitStep("DataReader");
  reader_ = item_->DataReader;
  InitStep("DataWriter");
  writer_ = item_->DataWriter;
  InitStep("BadFileCreator");
  badFile_ = &item_->BadFileCreator();
  ErrorsToAllow = item_->MiscOptions ? item_->MiscOptions->ErrorsToAllow : 0;
  status_.SourceDesc = reader_->SourceDesc();
  status_.DestDesc = writer_->DestDesc();
  InitStep("DataReader.Open");
  reader_->Open();
  InitStep("ConvertItem.DoAfterDataReaderOpen");
  badFile_->Init(reader_);
  size_t writeCount = writer_->FieldNames().size();
  if (static_cast<int64_t>(writeCount) < reader_->ColumnCount()) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                  "SourceOptions.OriginColumnCount: %d. ",
                  reader_->ColumnCount(), static_cast<int>(writeCount),
                  static_cast<int>(item_->SourceOptions->SelectedColumnCount()),
                  static_cast<int>(item_->SourceOptions->OriginColumnCount()));
    throw EError(buf);
  }
  InitStep("BadFileCreator.StartCreate");
  badFile_->StartCreate();
  columnCount_ = reader_->ColumnCount();
}

void TGridDataConverter::StartConvert() {
  written_ = 0;
  lostWritten_ = 0;
  firstUnsaved_.clear();
  TIterativeConverter::StartConvert();
  TLogger& log = TLog::Global();
  try {
    const TDestOptions* dest = item_->DestOptions;
    if (!(dest->SharedTarget && !dest->FirstItem)) {
      log.Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      writer_->BeforeWork();
    }
    writer_->ForgetDatesKeptAsWritten();
    log.Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    // Also when the estimate says 0: it may be low, and a row window skips here.
    if (!reader_->NoRecordCount()) reader_->GotoIndex(1);
    log.Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    HandleError(e.what());
    throw EError(e.what());
  }
}

void TGridDataConverter::EndConvert() {
  const TDestOptions* dest = item_->DestOptions;
  notes_.PaddedRows = reader_->PaddedRows();
  notes_.ExtraValueRows = reader_->ExtraValueRows();
  notes_.KeptDates = writer_->DatesKeptAsWritten();
  try {
    // A stopped run has no later item to finish a shared table: its rows are
    // committed here, or the closing connection would undo them.
    if (!(dest->SharedTarget && !dest->LastItem) || Stopped) {
      TLog::Global().Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      writer_->AfterWork();
    }
    TLog::Global().Debug("TGridDataConverter.EndConvert Done");
  } catch (const ETargetFault& fault) {
    // The counts still go out: they must say what the table holds.
    TargetFault(fault, false);
  } catch (const std::exception& e) {
    HandleError(e.what());
    return;
  }
  if (badFile_->HasRows()) {
    notes_.BadFile = badFile_->FileName;
    HandleError("Please see the Bad File: " + badFile_->FileName + ".");
  }
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::Cleanup() {
  if (badFile_) badFile_->EndCreate();
  if (reader_) reader_->Close();
}

bool TGridDataConverter::HasNext() { return reader_->HasNext(); }

// A source that fails to read on cannot say where the next record starts:
// going on would repeat the current record or never end.
void TGridDataConverter::Next() {
  try {
    reader_->Next();
  } catch (const std::exception& e) {
    faulted_ = true;
    std::string where = reader_->PositionText();
    HandleError("Read Data Error, after" + where + "\r\n" + e.what() + "\r\nThe import stopped after" + where +
                ": the rows up to it are imported, the rest of the source is not read.");
  }
}

bool TGridDataConverter::HasNoRowCount() { return reader_->NoRecordCount(); }

void TGridDataConverter::CalcTotalRows() {
  status_.TotalRows = reader_->RecordCount();
  TLog::Global().Debug("CalcTotalRows: " + std::to_string(status_.TotalRows));
}

int64_t TGridDataConverter::CurrentIndex() { return reader_ ? reader_->CurrentIndex() : 0; }

void TGridDataConverter::ReadError(const std::string& error) {
  writer_->ForgetRecordDates();
  RowError("Read Data Error, at: " + reader_->PositionText(), error);
}

void TGridDataConverter::ConvertOneRecord() {
  TLogger& log = TLog::Global();
  writer_->BeginRecord();
  for (int i = 0; i < columnCount_; ++i) {
    const std::string* value;
    try {
      value = &reader_->FilteredValue(i);
    } catch (const std::exception& e) {
      log.Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      badFile_->WriteCurrentRow();
      ReadError(e.what());
      return;
    }
    try {
      writer_->SetValue(i, *value);
    } catch (const std::exception& e) {
      log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      SetValueError(i, *value, e.what());
      return;
    }
  }
  try {
    writer_->Write();
    ++written_;
    if (writer_->UnsavedRows() == 1) firstUnsaved_ = reader_->PositionText();
  } catch (const ETargetFault& fault) {
    TargetFault(fault, true);
  } catch (const std::exception& e) {
    if (status_.ErrorRows < 20)
      log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + reader_->PositionText() + ": " + e.what());
    else if (status_.ErrorRows == 20)
      log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    WriteError(e.what());
  }
}

void TGridDataConverter::TargetFault(const ETargetFault& fault, bool inLoop) {
  faulted_ = true;
  std::string where = reader_->PositionText();
  std::string text = fault.what();
  switch (fault.CurrentRow) {
    case ETargetFault::crWritten:  // finishing (not inLoop) has no current row
      if (!inLoop) break;
      ++written_;
      if (fault.RowsNotSaved == 1 || firstUnsaved_.empty()) firstUnsaved_ = where;
      break;
    case ETargetFault::crRejected:
      WriteError(fault.what());
      break;
    case ETargetFault::crNotSaved:
      ++status_.NotSavedRows;
      text += "\r\nThe row at" + where + " is not saved.";
      break;
  }
  if (fault.RowsNotSaved > 0) {
    lostWritten_ += fault.RowsNotSaved;
    status_.NotSavedRows += fault.RowsNotSaved;
    // In a folder run into one table the lost rows may also be of earlier files.
    std::string span = firstUnsaved_.empty() ? " since the last commit"
                                             : " from" + firstUnsaved_ + (inLoop ? " up to" + where : " on");
    text += "\r\n" + std::to_string(fault.RowsNotSaved) + " rows written" + span +
            " are not saved: the database undid their transaction.";
  }
  firstUnsaved_.clear();
  if (inLoop) text += "\r\nThe import stopped at" + where + ": the rest of the source is not read.";
  status_.ConvertedRows = ConvertedCount();
  HandleError(text);
}

void TGridDataConverter::SetValueError(int column, const std::string& value, const std::string& error) {
  std::string name;
  try {
    name = reader_->ColumnName(column);
  } catch (const std::exception&) {
  }
  std::string description = "Set Value Error, at " + reader_->PositionText() + ", Col: " + std::to_string(column) +
                            " [" + name + "]" + ", Value: " + value;
  badFile_->WriteCurrentRow();
  writer_->ForgetRecordDates();
  RowError(description, error);
}

void TGridDataConverter::WriteError(const std::string& error) {
  std::string description = "Write Data Error, at: " + reader_->PositionText() + "\r\n";
  for (int i = 0; i < columnCount_; ++i) {
    std::string v;
    try {
      v = Trim(reader_->ColumnValue(i));
    } catch (const std::exception&) {
    }
    description += "Col: " + std::to_string(i) + "  Value: " + v + "  Length: " + std::to_string(Utf8Length(v)) + "\r\n";
  }
  if (writer_->WritesInBatches())
    badFile_->WriteText(writer_->FailedRowsText());
  else
    badFile_->WriteCurrentRow();
  writer_->ForgetRecordDates();
  RowError(description, error);
}

}  // namespace tabulon
