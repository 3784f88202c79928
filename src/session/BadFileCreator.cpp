#include "session/BadFileCreator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "log/Log.h"
#include "platform/AnsiCodePage.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "textsource/DataReader.h"

namespace tabulon {

TBadFileCreator::TBadFileCreator() { writer_.EncodingName = "UTF-8 + BOM"; }

void TBadFileCreator::Init(TDataReader* reader) {
  reader_ = reader;
  continueSize_ = 0;
  FileName = reader->BadFileName();
  writer_.Delimiter = ",";
  writer_.Quote = "\"";
  writer_.WriteHeader = reader->HasHeader();
  columnCount_ = reader->ColumnCount();
  std::vector<std::string> names;
  for (int i = 0; i < columnCount_; ++i) names.push_back(reader->ColumnName(i));
  writer_.SetFieldNames(names);
  writer_.SetOriginNames(names);
}

// Opened at the source first, in the documents folder when that fails. No probe
// file is made: it would only be moved aside as an empty ".bak".
void TBadFileCreator::Open() {
  hasRows_ = false;
  if (continueSize_ > 0) {
    try {
      writer_.SetFileName(FileName);
      writer_.OpenToAppend(continueSize_);
      isOpen_ = true;
      hasRows_ = true;
      return;
    } catch (const std::exception& e) {
      // Not there any more: the rows from here on go to a new file.
      TLog::Global().Log(llWarn, std::string("The rejected-rows file cannot be continued: ") + e.what());
      continueSize_ = 0;
    }
  }
  try {
    try {
      writer_.SetFileName(FileName);
      writer_.BeforeWork();
    } catch (const std::exception& e) {
      TLog::Global().Debug(std::string("Create bad file error: ") + e.what());
      FileName = DocumentsFolder() + ExtractFileName(FileName);
      writer_.SetFileName(FileName);
      writer_.BeforeWork();
    }
    isOpen_ = true;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Create bad file error: ") + e.what());
  }
}

void TBadFileCreator::WriteCurrentRow() {
  try {
    if (!isOpen_) Open();
    if (!isOpen_) return;
    writer_.BeginRecord();
    for (int i = 0; i < columnCount_; ++i) writer_.SetValue(i, reader_->ColumnValue(i));
    writer_.Write();
    hasRows_ = true;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::WriteValues(const std::vector<std::string>& values, size_t count, const std::string& error) {
  try {
    if (!isOpen_) Open();
    if (!isOpen_) return;
    writer_.BeginRecord();
    const size_t n = static_cast<size_t>(columnCount_);
    for (size_t i = 0; i < n; ++i) {
      if (i >= count || i >= values.size()) throw EError(i >= count ? error : "Read Data, Out of index: " + std::to_string(i));
      writer_.SetValue(static_cast<int>(i), values[i]);
    }
    writer_.Write();
    hasRows_ = true;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::WriteText(const std::string& text) {
  try {
    AppendFileBytes(FileName, Utf8ToAnsi(text + "\r\n"));
    hasRows_ = true;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::EndCreate() {
  if (isOpen_) {
    try {
      writer_.AfterWork();
    } catch (const std::exception& e) {
      TLog::Global().Debug(std::string("Close bad file error: ") + e.what());
    }
    isOpen_ = false;
  }
  if (!hasRows_ && !FileName.empty()) {
    try {
      DeleteFileAt(FileName);
    } catch (const std::exception&) {
      // nothing to clean up, or not ours to remove
    }
  }
}

}  // namespace tabulon

namespace tabulon {

void TBadFileCreator::ContinueAt(const std::string& fileName, int64_t size) {
  continueSize_ = size > 0 ? size : 0;
  if (continueSize_ == 0) return;
  if (!fileName.empty()) FileName = fileName;
  // Rows the stopped run rejected after its last commit come again: they go now,
  // also when no further row is rejected.
  if (::truncate(FileName.c_str(), static_cast<off_t>(continueSize_)) != 0)
    TLog::Global().Debug("Cannot cut the rejected-rows file " + FileName + " back: " + ErrnoText(errno));
}

int64_t TBadFileCreator::FlushedSize() {
  if (isOpen_) return writer_.Flush();
  if (!hasRows_) return 0;
  // Closed with its rows (the item ended before a later one's commit).
  struct stat st{};
  return ::stat(FileName.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : continueSize_;
}

}  // namespace tabulon
