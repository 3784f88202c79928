/*
 * The reading behaviour shared by file readers: checking the name a reader is given, taking its
 * line count from the process-wide cache only when first asked, listing columns with an optional
 * FileName column after the read ones, naming the file for rejected rows and logging a file's
 * opening once. Standard input is let through without checks and is never counted. Column values
 * other than the file name column come from ColumnValueNoFileName.
 */
#include "textsource/FileReader.h"

#include <cstdio>

#include "log/DebugHelper.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "textsource/Decompress.h"
#include "textsource/FileLineCountCache.h"

namespace tabulon {

void TFileReader::SetFileName(const std::string& name) {
  // A name of only spaces is refused like an empty one.
  if (Trim(name).empty()) throw EError("Can not find file: no file name is given");
  if (IsStandardInput(name)) {
    // Read as it comes: nothing to check or count beforehand.
    fileName_ = name;
    // The -1 stays, because LineCount never counts standard input.
    lineCount_ = -1;
    return;
  }
  if (!FileExists(name)) {
    // A folder, device or pipe cannot be counted, rewound or read to an end.
    std::string kind = PathKindText(name);
    if (!kind.empty())
      throw EError("Can not read file: " + name + " is " + kind + ", not a regular file");
    throw EError("Can not find file: " + name);
  }
  // An empty file is refused before any count is looked up.
  if (FileSize(name) == 0) throw EError("The file is empty: " + name);
  fileName_ = name;
  // CachedLineCount answers -1 when nothing is remembered, which makes the first LineCount call
  // count; a reader that does not count lines keeps 0.
  lineCount_ = CountsLines() ? TFileLineCountCache::CachedLineCount(name) : 0;
}

int64_t TFileReader::LineCount() {
  if (lineCount_ < 0 && !IsStandardInput(fileName_)) lineCount_ = TFileLineCountCache::LineCount(fileName_);
  return lineCount_;
}

int TFileReader::ColumnCount() {
  return static_cast<int>(columnNames_.size()) + (AddFileNameColumn ? 1 : 0);
}

const std::string& TFileReader::ColumnName(int index) {
  static const std::string fileNameColumn = "FileName";
  // With three read columns the FileName column is index 3; it is checked before the bounds test,
  // which would refuse that index.
  if (AddFileNameColumn && index == static_cast<int>(columnNames_.size())) return fileNameColumn;
  if (index < 0 || index >= static_cast<int>(columnNames_.size()))
    throw EError("Read Data, Out of index: " + std::to_string(index));
  return columnNames_[static_cast<size_t>(index)];
}

const std::string& TFileReader::ColumnValue(int index) {
  if (AddFileNameColumn && index == static_cast<int>(columnNames_.size())) {
    // Built again on each call into a member, so the returned reference holds until the next call.
    fileNameValue_ = ExtractFileName(fileName_);
    if (FileNameWithoutExt) fileNameValue_ = ChangeFileExt(fileNameValue_, "");
    return fileNameValue_;
  }
  return ColumnValueNoFileName(index);
}

std::string BadFileNameOf(const std::string& sourceFile) {
  // Rows rejected from standard input go to the current folder.
  if (IsStandardInput(sourceFile)) return "stdin_bad.txt";
  // Plain text beside the source, named as if the source were not compressed.
  const std::string plain = WithoutCompressionSuffix(sourceFile);
  std::string ext = ExtractFileExt(plain);
  // The extension test is exact in case: "orders.txt.gz" gives "orders.txt", hence
  // "orders_bad.csv", and "data.csv" gives "data_bad.txt".
  bool sheetLike = ext == ".txt" || ext == ".xls" || ext == ".xlsx";
  return ChangeFileExt(plain, "") + "_bad" + (sheetLike ? ".csv" : ".txt");
}

std::string TFileReader::BadFileName() const { return BadFileNameOf(fileName_); }

std::string TFileReader::SizeText(uint64_t bytes) {
  char buf[64];
  if (bytes < 1024)
    std::snprintf(buf, sizeof buf, "%llu Bytes", static_cast<unsigned long long>(bytes));
  else if (bytes < 1024 * 1024)
    std::snprintf(buf, sizeof buf, "%3.3f KB", static_cast<double>(bytes) / 1024.0);
  else
    std::snprintf(buf, sizeof buf, "%8.3f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

void TFileReader::WriteOpeningLog(int64_t lines, bool exact) {
  // Each file name is logged once, across every reader of it.
  if (TDebugHelper::IsLogged(fileName_)) return;
  TDebugHelper::MarkLogged(fileName_);
  TLogger& log = TLog::Global();
  log.Debug(SourceDisplayName(fileName_));
  if (!IsStandardInput(fileName_)) try {
    log.Debug(SizeText(FileSize(fileName_)));
  } catch (const std::exception&) {
    // The open that follows reports a vanished file.
  }
  // A count that is not exact is marked, as "about 1200 lines"; a negative count is not logged.
  if (CountsLines() && lines >= 0) log.Debug((exact ? "" : "about ") + std::to_string(lines) + " lines");
}

}  // namespace tabulon
