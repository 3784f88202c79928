// TBadFileCreator: the rejected-rows file of an item: the reader's raw values of
// every rejected row as quoted CSV, UTF-8 with a byte order mark, beside the
// source (or in the documents folder when that place cannot be written). The
// file is made at the first rejected row and removed at the end of an item that
// rejected none. Its failures never stop a run: they go to the debug log.
#pragma once

#include <string>
#include <vector>

#include "dbtarget/TxtWriter.h"

namespace tabulon {

class TDataReader;

class TBadFileCreator {
 public:
  TBadFileCreator();
  std::string FileName;
  bool IsOpen() const { return isOpen_; }
  bool HasRows() const { return hasRows_; }

  // Once per item, after the reader is opened.
  void Init(TDataReader* reader);
  void StartCreate() { hasRows_ = continueSize_ > 0; }
  void WriteCurrentRow();
  // The same for a row whose values were read earlier: the first `count` of
  // `values`; when count is short of the columns, reading value `count` failed
  // with `error` and the row is left out as WriteCurrentRow leaves it.
  void WriteValues(const std::vector<std::string>& values, size_t count, const std::string& error);
  // Rows held by a batch write strategy: appended as a plain line.
  void WriteText(const std::string& text);
  // Closes the file; removes it when the item rejected no row.
  void EndCreate();
  // A run that goes on where an earlier one stopped: the rows go on in `fileName`
  // after its first `size` bytes (what follows them was rejected after the
  // earlier run's last commit and is cut off). Size 0: the file is made anew as
  // usual. Between Init and StartCreate.
  void ContinueAt(const std::string& fileName, int64_t size);
  // Hands the rows written so far to the system; answers the file's size (0 while
  // the item rejected no row).
  int64_t FlushedSize();

 private:
  void Open();
  TDataReader* reader_ = nullptr;
  int columnCount_ = 0;
  bool isOpen_ = false;
  bool hasRows_ = false;
  int64_t continueSize_ = 0;
  TTxtWriter writer_;
};

}  // namespace tabulon
