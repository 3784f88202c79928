// TFileReader: a reader over one file: the file checks, the line count (from the
// process-wide cache), the optional extra "FileName" column, and the name of the
// rejected-rows file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textsource/DataReader.h"

namespace tabulon {

// The rejected-rows file of a source file (see TFileReader::BadFileName).
std::string BadFileNameOf(const std::string& sourceFile);

class TFileReader : public TDataReader {
 public:
  // "-" is standard input: taken as it is, its line count unknown (-1).
  // Fails with "Can not find file: " + name (or "no file name is given"), with
  // "Can not read file: " + name + " is a folder, not a regular file" (a device, a
  // pipe …), or "The file is empty: " + name; else stores the name and, when
  // CountsLines, takes the line count if the line count cache knows it (the file
  // is not read for it here: the reader counts its lines on its way through, see
  // RecordCount).
  void SetFileName(const std::string& name);
  const std::string& FileName() const { return fileName_; }
  // The file's line count: from the cache, counted when the cache has none.
  int64_t LineCount();

  bool AddFileNameColumn = false;
  bool FileNameWithoutExt = false;

  virtual bool LogsHeadText() const { return true; }
  virtual bool CountsLines() const { return true; }
  // A file column's value, without the extra file-name column.
  virtual const std::string& ColumnValueNoFileName(int index) = 0;

  // Column names, plus "FileName" just after them when AddFileNameColumn is set.
  int ColumnCount() override;
  const std::string& ColumnName(int index) override;
  const std::string& ColumnValue(int index) override;
  std::string SourceDesc() const override { return "From File: " + fileName_; }
  // The source path without extension + "_bad" + ".csv" for ".txt", ".xls" and
  // ".xlsx" sources, ".txt" for any other; a compression suffix (".gz" …) is
  // dropped first. Standard input: "stdin_bad.txt" in the current folder.
  std::string BadFileName() const override;

  const std::vector<std::string>& ColumnNames() const { return columnNames_; }

  // "n Bytes", "%3.3f KB" or "%8.3f MB".
  static std::string SizeText(uint64_t bytes);

 protected:
  // Logs the file's name, size and line count (`lines`; marked "about" when
  // `exact` is false) the first time it is opened in this process.
  void WriteOpeningLog(int64_t lines, bool exact);

  std::string fileName_;
  int64_t lineCount_ = 0;  // -1: not known yet
  std::vector<std::string> columnNames_;

 private:
  std::string fileNameValue_;
};

}  // namespace tabulon
