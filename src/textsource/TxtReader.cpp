// Design note. Next() follows the record rules literally, because previews, the
// sampling step and the engine rely on their corner cases: the last values stay
// readable after the file ends, a record cut short by the end of the file still
// stands (and is counted, so messages name its line), and a header that is the
// only line ends the file at once.
#include "textsource/TxtReader.h"

#include <cstdint>
#include <cstring>

#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"
#include "textsource/CharsetUtil.h"
#include "textsource/StringUtil.h"
#include "values/DateFormatDetector.h"

namespace tabulon {

namespace {

// Eight bytes at a time: every record line of a multi-line file is counted.
size_t CountByte(std::string_view text, char c) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t pattern = kOnes * static_cast<unsigned char>(c);
  size_t n = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const uint64_t x = word ^ pattern;  // a zero byte where c was
    // The high bit of each byte of `zero` is set exactly where x has a zero byte;
    // the multiplication adds those bits up in the top byte.
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    n += static_cast<size_t>(((zero >> 7) * kOnes) >> 56);
  }
  for (; i < text.size(); ++i) n += text[i] == c;
  return n;
}

size_t CountQuotes(std::string_view text, const std::string& quote) {
  if (quote.size() == 1) return CountByte(text, quote[0]);
  return CountOccurrences(quote, text);
}

}  // namespace

TTxtReader::TTxtReader() : dateDetector_(std::make_unique<TDateFormatDetector>()) {}

TTxtReader::~TTxtReader() = default;

void TTxtReader::Restart() {
  lines_->Reset();
  for (int64_t i = 1; i < startRow_ && lines_->HasMoreLines(); ++i) lines_->ReadLine();
  recordsRead_ = 0;
  paddedRows_ = 0;
  extraValueRows_ = 0;
  end_ = false;
  values_.clear();
}

void TTxtReader::Open() {
  lines_ = std::make_unique<TBlockTextReader>();
  lines_->Open(fileName_);
  if (lineCount_ >= 0 || !CountsLines())
    WriteOpeningLog(lineCount_, true);
  else
    WriteOpeningLog(lines_->LineCountEstimate(), lines_->LineCountExact());
  // The sample and the run each read the file: the run logs its ANSI line.
  lines_->LogFallback = !sampling_;
  lines_->SetEncodingName(encodingName_);
  // A wrong encoding reads as an empty or one-line file: say so rather than
  // import nothing and report success.
  std::string problem = EncodingProblem(lines_->HeadBytes(1048576), encodingName_, lines_->EncodingName());
  if (!problem.empty()) throw ETextDecodeError("File \"" + fileName_ + "\": " + problem);
  parser_.SetDelimiter(delimiter_);
  parser_.SetQuoteChar(quotedBy_);
  quoteUtf8_.clear();
  if (quotedBy_ != 0) AppendUtf8(quoteUtf8_, quotedBy_);
  brackets_ = false;
  columnNames_.clear();
  Restart();
  Next();
  if (columnNames_.empty()) columnNames_ = values_;
  while (!columnNames_.empty() && Trim(columnNames_.back()).empty()) columnNames_.pop_back();
  if (columnCountOption_ <= 1) columnCountOption_ = static_cast<int>(columnNames_.size());
}

void TTxtReader::OpenFirst(int count) {
  sampling_ = true;
  try {
    TFileReader::OpenFirst(count);
  } catch (...) {
    sampling_ = false;
    throw;
  }
  sampling_ = false;
}

void TTxtReader::Close() {
  lines_.reset();
  columnCountOption_ = 0;
}

void TTxtReader::ApplyBrackets(std::string& text) const {
  size_t open = text.find('[');
  if (open != std::string::npos) text.replace(open, 1, quoteUtf8_);
  size_t close = text.find(']');
  if (close != std::string::npos) text.replace(close, 1, quoteUtf8_);
}

void TTxtReader::Next() {
  if (!lines_) throw EError("TTxtReader is not open");
  while (true) {
    if (!lines_->HasMoreLines()) {
      end_ = true;
      ++recordsRead_;
      return;
    }
    // A record cut off by the end of the file, or blank lines up to it, end the step.
    if (!ReadRecord()) return;
    if (HasHeader() && recordsRead_ == 1) {
      columnNames_ = values_;
      columnCountOption_ = static_cast<int>(values_.size());
      values_.clear();
      if (lines_->HasMoreLines()) continue;  // on to the first data record
      end_ = true;
    }
    return;
  }
}

// Reads lines until they make a complete record and counts it; answers false when
// the file ended first (blank lines up to the end, or a record cut short). Where
// records are one line each, the line is split straight from the reader's block;
// multi-line records are joined in recordText_.
bool TTxtReader::ReadRecord() {
  bool fresh = true;
  const size_t width = columnCountOption_ > 0 ? static_cast<size_t>(columnCountOption_) : 0;
  size_t quotes = 0;     // quote marks in the lines of the record so far
  bool unsplit = false;  // recordText_ has lines the last split did not see
  auto split = [this](std::string_view record) {
    if (recordsRead_ == 0 && !brackets_) {
      std::string inner = TextBetween(record, "[", "]");
      if (!inner.empty() && dateDetector_->DetectFormat(inner) == "dd/mon/yyyy:hh24:mi:ss TZR") brackets_ = true;
    }
    if (brackets_ && !quoteUtf8_.empty()) {
      std::string text(record);
      ApplyBrackets(text);
      parser_.ParseView(text);
    } else {
      parser_.ParseView(record);
    }
    parser_.TakeValues(values_);
  };
  while (true) {
    if (!lines_->HasMoreLines()) {  // cut short by the end: the last parse stands
      if (!fresh) ++recordsRead_;
      if (fresh) values_.clear();
      return false;
    }
    lines_->ReadLine();
    const std::string_view line = lines_->CurrentLineView();
    if (IsBlankLine(line)) {
      if (lines_->HasMoreLines()) continue;
      if (fresh) {
        end_ = true;
        ++recordsRead_;
        values_.clear();
        return false;
      }
      // Blank lines up to the end after a record begun: it ends as it would at
      // the end of the file (it was dropped).
      if (unsplit) split(recordText_);
      ++recordsRead_;
      if (!quoteUtf8_.empty() && quotes % 2 == 1) return false;  // cut short: it stands as split
      if (values_.size() < width) {
        values_.resize(width);
        paddedRows_ += !(HasHeader() && recordsRead_ == 1);
      }
      return true;
    }
    std::string_view record;
    if (!multiLine_) {
      record = line;  // read before the reader moves on
    } else {
      if (fresh)
        recordText_.assign(line);
      else {
        recordText_ += "\r\n";
        recordText_ += line;
      }
      record = recordText_;
    }
    fresh = false;
    if (multiLine_ && !quoteUtf8_.empty()) {
      quotes += CountQuotes(line, quoteUtf8_);
      // Inside an open quote with lines to come, the record goes on: it is split
      // once it is whole, not again at every line (a value of many lines took
      // time by the square of its lines).
      if (quotes % 2 == 1 && lines_->HasMoreLines()) {
        unsplit = true;
        continue;
      }
    }
    split(record);
    unsplit = false;

    bool complete;
    // The header sets the width; only data records are counted as padded or long.
    const bool data = !(HasHeader() && recordsRead_ == 0);
    if (!multiLine_) {
      if (values_.size() < width) {
        values_.resize(width);
        paddedRows_ += data;
      }
      complete = true;
    } else if (!quoteUtf8_.empty() && quotes % 2 == 1) {
      complete = false;
    } else if (values_.size() >= width) {
      complete = true;
    } else if (lines_->HasMoreLines()) {
      complete = false;
    } else {
      values_.resize(width);
      paddedRows_ += data;
      complete = true;
    }
    if (complete) {
      // Trailing empty values (a delimiter at the end of the line) lose nothing.
      if (width > 0 && values_.size() > width && data)
        for (size_t i = width; i < values_.size(); ++i)
          if (!IsBlankLine(values_[i])) {
            ++extraValueRows_;
            break;
          }
      break;
    }
  }
  ++recordsRead_;
  return true;
}

int64_t TTxtReader::GotoIndex(int64_t index) {
  if (!lines_) throw EError("TTxtReader is not open");
  Restart();
  // Stops at the end of the file too, so an index past the end cannot spin.
  do {
    Next();
  } while (CurrentIndex() < index && !end_);
  return CurrentIndex();
}

// Without a count from the cache, the open file's own: exact once it has been read
// to its end (small files at once), projected from the part read before that.
int64_t TTxtReader::RecordCount() {
  int64_t lines = lineCount_;
  if (lines < 0 && lines_) {
    lines = lines_->LineCountEstimate();
    if (lines_->LineCountExact()) lineCount_ = lines;
  }
  if (lines < 0) lines = LineCount();
  return lines - startRow_ - (HasHeader() ? 1 : 0) + 1;
}

const std::string& TTxtReader::ColumnValueNoFileName(int index) {
  if (index >= 0 && static_cast<size_t>(index) < values_.size()) return values_[static_cast<size_t>(index)];
  if (index < 0 || index >= columnCountOption_) {
    TLog::Global().Error("Out of index, TTxtReader.ColumnValueNoFileName, ColumnCount: " +
                         std::to_string(columnCountOption_) + ", column: " + std::to_string(index));
    throw EError("Read Data, Out of index: " + std::to_string(index));
  }
  TLog::Global().Debug("DataList.Count: " + std::to_string(values_.size()) +
                       ", ColumnCount: " + std::to_string(columnCountOption_) + ", column: " + std::to_string(index));
  return EmptyText();
}

}  // namespace tabulon
