// TTxtReader: delimited text as records. Records are assembled from the lines of
// a TBlockTextReader: a record may span lines (quoted values with line breaks, or
// rows too short when records are multi-line), short rows are padded, blank lines
// are skipped, an optional header gives the column names, and reading may start at
// a later line. Only the current record's values are held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "textsource/FileReader.h"
#include "textsource/LineTextParser.h"

namespace tabulon {

class TBlockTextReader;
class TDateFormatDetector;

class TTxtReader : public TFileReader {
 public:
  TTxtReader();
  ~TTxtReader() override;

  void SetEncodingName(const std::string& name) { encodingName_ = name; }
  void SetStartRow(int64_t row) { startRow_ = row < 1 ? 1 : row; }
  void SetDelimiter(char32_t delimiter) { delimiter_ = delimiter; }
  void SetQuotedBy(char32_t quote) { quotedBy_ = quote; }  // 0: none
  void SetMultiLine(bool value) { multiLine_ = value; }
  // 0 (or 1) lets the data decide.
  void SetColumnCount(int count) { columnCountOption_ = count; }
  // The width of the file a position selection was made on (0: none): values a
  // wider file has beyond it were chosen by nobody and are counted as extra.
  void SetKnownWidth(int width) { knownWidth_ = width; }

  const std::string& EncodingName() const { return encodingName_; }
  int64_t StartRow() const { return startRow_; }
  char32_t Delimiter() const { return delimiter_; }
  char32_t QuotedBy() const { return quotedBy_; }
  bool MultiLine() const { return multiLine_; }
  // The record width values are padded to (the configured or determined count).
  int ConfiguredColumnCount() const { return columnCountOption_; }
  // Records read since Open, the header included.
  int64_t RecordsRead() const { return recordsRead_; }
  TReadNotes ReadNotes() const override;
  int64_t LastLineNumber() override;
  // The warning for a quoted value the end of the file left open.
  static std::string UnclosedQuoteText(int64_t line, int64_t lines);

  bool LogsHeadText() const override { return false; }
  const std::string& ColumnValueNoFileName(int index) override;

  int64_t CurrentIndex() const override { return HasHeader() ? recordsRead_ - 1 : recordsRead_; }
  std::string PositionText() const override { return " Line " + std::to_string(recordsRead_); }
  bool PositionParts(const char*& word, int64_t& number) const override {
    word = " Line ";
    number = recordsRead_;
    return true;
  }
  void Open() override;
  void OpenFirst(int count) override;
  void Close() override;
  int64_t GotoIndex(int64_t index) override;
  bool HasNext() const override { return !end_; }
  void Next() override;
  // Physical lines less the skipped ones and the header: an upper estimate.
  int64_t RecordCount() override;
  bool ResumePlace(TResumePlace& place) const override;
  bool ResumeAt(const TResumePlace& place) override;

 private:
  void Restart();
  // Reads the records before passOver_ again without a word and checks they end where it says.
  void PassOver();
  bool ReadRecord();
  bool MoreLines();
  // The next line: the one a record gave back, or the file's next.
  std::string_view TakeLine();
  void NoteJoined(int64_t firstLine);
  void NoteUnclosedQuote(int64_t line, int64_t lines);
  void ApplyBrackets(std::string& text) const;

  std::string encodingName_ = "Auto Detect";
  int64_t startRow_ = 1;
  char32_t delimiter_ = ',';
  char32_t quotedBy_ = '"';
  bool multiLine_ = false;
  int columnCountOption_ = 0;
  int knownWidth_ = 0;

  std::vector<std::string> values_;
  std::unique_ptr<TBlockTextReader> lines_;
  TLineTextParser parser_;
  std::unique_ptr<TDateFormatDetector> dateDetector_;
  int64_t recordsRead_ = 0;
  int64_t paddedRows_ = 0;
  int64_t extraValueRows_ = 0;
  int64_t joinedRecords_ = 0;
  int64_t firstJoinedLine_ = 0;
  int64_t unclosedQuoteLine_ = 0;
  int64_t unclosedQuoteLines_ = 0;
  int64_t warnedUnclosedLine_ = 0;
  bool warnedCut_ = false;
  std::string pending_;  // a line given back: it begins the next record
  bool hasPending_ = false;
  int64_t pendingOffset_ = 0;  // where that line begins in the file
  TResumePlace resume_;        // where the next Restart goes on (Offset -1: the start)
  TResumePlace passOver_;      // a stream's place: Restart reads its records again and passes over them
  bool end_ = false;
  bool brackets_ = false;  // replace the first "[" and "]" by the quote
  std::string quoteUtf8_;
  std::string recordText_;
  bool sampling_ = false;  // opened for a sample: the run logs what it finds
};

}  // namespace tabulon
