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
#include "textsource/Decompress.h"
#include "textsource/StringUtil.h"
#include "values/DateFormatDetector.h"

namespace tabulon {


TTxtReader::TTxtReader() : dateDetector_(std::make_unique<TDateFormatDetector>()) {}

TTxtReader::~TTxtReader() = default;

void TTxtReader::Restart() {
  if (resume_.Offset >= 0) {
    // The header and the lines before the start row were read before the place.
    lines_->SetStartPosition(resume_.Offset, resume_.Lines);
  } else {
    lines_->Reset();
    for (int64_t i = 1; i < startRow_ && lines_->HasMoreLines(); ++i) lines_->ReadLine();
  }
  recordsRead_ = resume_.Offset >= 0 ? resume_.Records : 0;
  paddedRows_ = 0;
  extraValueRows_ = 0;
  joinedRecords_ = 0;
  firstJoinedLine_ = 0;
  unclosedQuoteLine_ = 0;
  unclosedQuoteLines_ = 0;
  hasPending_ = false;
  end_ = false;
  values_.clear();
  if (passOver_.Records > 0) PassOver();
}

void TTxtReader::PassOver() {
  // The stopped run said what it noticed in these records; they are not said again.
  const bool wasSampling = sampling_;
  sampling_ = true;
  while (recordsRead_ < passOver_.Records && !end_) Next();
  sampling_ = wasSampling;
  const int64_t lines = lines_->LineNo() - (hasPending_ ? 1 : 0);
  if (recordsRead_ != passOver_.Records || end_ || lines != passOver_.Lines) {
    const std::string what = IsStandardInput(fileName_) ? std::string("Standard input") : "The file " + fileName_;
    throw EError(what + " is not what the stopped run read: " +
                 (end_ || recordsRead_ < passOver_.Records
                      ? "it ends before line " + std::to_string(passOver_.Lines) + ", where the stopped run ended"
                      : "the record that ended at line " + std::to_string(passOver_.Lines) + " ends at line " +
                            std::to_string(lines) + " here") +
                 ". It is not resumed.");
  }
  paddedRows_ = 0;
  extraValueRows_ = 0;
  joinedRecords_ = 0;
  firstJoinedLine_ = 0;
  unclosedQuoteLine_ = 0;
  unclosedQuoteLines_ = 0;
  values_.clear();
}

void TTxtReader::Open() {
  resume_ = TResumePlace();
  passOver_ = TResumePlace();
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
  const std::string head = lines_->HeadBytes(1048576);
  // As an empty plain file is: a compressed file or a pipe without a byte of text.
  if (head.empty() && lines_->IsStream())
    throw EError(IsStandardInput(fileName_) ? std::string("Standard input is empty: nothing was piped in")
                                            : "The file is empty: " + fileName_ + " (it holds no text once uncompressed)");
  std::string problem = EncodingProblem(head, encodingName_, lines_->EncodingName());
  if (!problem.empty()) throw ETextDecodeError("File \"" + fileName_ + "\": " + problem);
  parser_.SetDelimiter(delimiter_);
  parser_.SetQuoteChar(quotedBy_);
  quoteUtf8_.clear();
  if (quotedBy_ != 0) AppendUtf8(quoteUtf8_, quotedBy_);
  brackets_ = false;
  warnedUnclosedLine_ = 0;
  warnedCut_ = false;
  columnNames_.clear();
  Restart();
  Next();
  const bool fromData = columnNames_.empty();
  if (fromData) columnNames_ = values_;
  // A header's trailing delimiter names no column; but a first row of delimiters
  // alone is a row of empty values like any other, each in a column.
  bool allEmpty = true;
  for (const auto& name : columnNames_) allEmpty = allEmpty && Trim(name).empty();
  if (!(fromData && allEmpty))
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
  resume_ = TResumePlace();
  passOver_ = TResumePlace();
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
    if (!MoreLines()) {
      end_ = true;
      ++recordsRead_;
      if (!sampling_ && !warnedCut_ && lines_->EndsInsideCharacter()) {
        warnedCut_ = true;
        TLog::Global().Log(llWarn, "the file ends inside a character; the last value was cut");
      }
      return;
    }
    // A record cut off by the end of the file, or blank lines up to it, end the step.
    if (!ReadRecord()) return;
    if (HasHeader() && recordsRead_ == 1) {
      columnNames_ = values_;
      columnCountOption_ = static_cast<int>(values_.size());
      values_.clear();
      if (MoreLines()) continue;  // on to the first data record
      end_ = true;
    }
    return;
  }
}

bool TTxtReader::MoreLines() { return hasPending_ || lines_->HasMoreLines(); }

std::string_view TTxtReader::TakeLine() {
  if (hasPending_) {
    hasPending_ = false;
    return pending_;
  }
  lines_->ReadLine();
  return lines_->CurrentLineView();
}

// Reads lines until they make a complete record and counts it; answers false when
// the file ended first (blank lines up to the end, or a record cut short). Where
// records are one line each, the line is split straight from the reader's block;
// multi-line records are joined in recordText_, with the line breaks the file has.
// A record goes on over a line end while a quoted value is open, or while it has
// too few values; a line that would give such a short row more values than the
// columns is a record of its own and is given back for the next record.
bool TTxtReader::ReadRecord() {
  bool fresh = true;
  const size_t width = columnCountOption_ > 0 ? static_cast<size_t>(columnCountOption_) : 0;
  const bool quoted = multiLine_ && !quoteUtf8_.empty();
  TLineTextParser::TQuoteState quote;  // where the record's text stands
  bool unsplit = false;      // recordText_ has lines the last split did not see
  bool shortRow = false;     // the lines so far are a complete row but for their values
  bool joined = false;       // lines were joined for a short row (not for a quoted value)
  int64_t firstLine = 0;     // the record's first line in the file
  int64_t openLine = 0;      // where its open quoted value began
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
  // The header sets the width; only data records are counted as padded or long.
  auto isData = [this] { return !(HasHeader() && recordsRead_ == 0); };
  auto pad = [&] {
    if (values_.size() < width) {
      values_.resize(width);
      paddedRows_ += isData();
    }
  };
  while (true) {
    if (!MoreLines()) {  // cut short by the end: the last parse stands
      if (!fresh) ++recordsRead_;
      if (fresh) values_.clear();
      return false;
    }
    const std::string_view line = TakeLine();
    // A blank line inside a quoted value is part of it; elsewhere it is skipped.
    if (IsBlankLine(line) && !quote.InQuote) {
      if (MoreLines()) continue;
      if (fresh) {
        end_ = true;
        ++recordsRead_;
        values_.clear();
        return false;
      }
      // Blank lines up to the end after a short row begun: it ends as it would at
      // the end of the file (they were dropped).
      if (unsplit) split(recordText_);
      pad();
      if (joined && isData()) NoteJoined(firstLine);
      ++recordsRead_;
      return true;
    }
    std::string_view record;
    size_t before = 0;  // the record text without this line
    if (!multiLine_) {
      record = line;  // read before the reader moves on
    } else {
      if (fresh) {
        recordText_.assign(line);
        firstLine = lines_->LineNo();
      } else {
        before = recordText_.size();
        recordText_ += lines_->BreakBefore();
        recordText_ += line;
      }
      record = recordText_;
    }
    fresh = false;
    if (quoted) {
      const bool wasOpen = quote.InQuote;
      parser_.ScanQuotes(line, quote);
      if (quote.InQuote && !wasOpen) openLine = lines_->LineNo();
    }
    bool splitNow = true;
    if (shortRow) {
      // This line was joined to a short row: if that gives more values than the
      // columns, it begins a record of its own (an open quoted value can only add).
      split(record);
      unsplit = false;
      splitNow = false;
      if (values_.size() > width) {
        pending_.assign(line);
        hasPending_ = true;
        pendingOffset_ = lines_->LineStartOffset();
        recordText_.resize(before);
        split(recordText_);
        pad();
        if (joined && isData()) NoteJoined(firstLine);
        break;
      }
      shortRow = false;
      joined = true;
    }
    // Inside an open quote with lines to come, the record goes on: it is split
    // once it is whole, not again at every line (a value of many lines took
    // time by the square of its lines).
    if (quote.InQuote && MoreLines()) {
      unsplit = true;
      continue;
    }
    if (unsplit || splitNow) split(record);
    unsplit = false;

    if (!multiLine_) {
      pad();
    } else if (quote.InQuote) {
      // The file ended inside a quoted value: it keeps what was read, and says so.
      if (isData()) NoteUnclosedQuote(openLine, lines_->LineNo() - openLine + 1);
    } else if (values_.size() < width) {
      if (MoreLines()) {
        shortRow = true;
        continue;
      }
      pad();
    }
    if (joined && isData()) NoteJoined(firstLine);
    break;
  }
  // Trailing empty values (a delimiter at the end of the line) lose nothing.
  size_t known = width;
  if (knownWidth_ > 0 && static_cast<size_t>(knownWidth_) < known) known = static_cast<size_t>(knownWidth_);
  if (known > 0 && values_.size() > known && isData())
    for (size_t i = known; i < values_.size(); ++i)
      if (!IsBlankLine(values_[i])) {
        ++extraValueRows_;
        break;
      }
  ++recordsRead_;
  return true;
}

int64_t TTxtReader::LastLineNumber() {
  int64_t lines = lineCount_ >= 0 ? lineCount_ : LineCount();
  if (lines < 0 && lines_ && lines_->LineCountExact()) lines = lines_->LineCountEstimate();
  if (lines < 0) return -1;  // standard input not read to its end
  return lines - startRow_ + 1;
}

TReadNotes TTxtReader::ReadNotes() const {
  TReadNotes n;
  n.PaddedRows = paddedRows_;
  n.ExtraValueRows = extraValueRows_;
  n.JoinedRecords = joinedRecords_;
  n.FirstJoinedLine = firstJoinedLine_;
  n.UnclosedQuoteLine = unclosedQuoteLine_;
  n.UnclosedQuoteLines = unclosedQuoteLines_;
  n.CutCharacter = lines_ && lines_->EndsInsideCharacter();
  return n;
}

void TTxtReader::NoteJoined(int64_t firstLine) {
  if (joinedRecords_++ == 0) firstJoinedLine_ = firstLine;
}

void TTxtReader::NoteUnclosedQuote(int64_t line, int64_t lines) {
  unclosedQuoteLine_ = line;
  unclosedQuoteLines_ = lines;
  // Rewinding reads the record again: it is said once.
  if (sampling_ || warnedUnclosedLine_ == line) return;
  warnedUnclosedLine_ = line;
  TLog::Global().Log(llWarn, UnclosedQuoteText(line, lines));
}

std::string TTxtReader::UnclosedQuoteText(int64_t line, int64_t lines) {
  return "line " + std::to_string(line) + ": a quoted value is not closed before the end of the file; " +
         std::to_string(lines) + (lines == 1 ? " line was" : " lines were") + " read into it";
}

// A line given back ends the record before it: the record ends where it begins.
bool TTxtReader::ResumePlace(TResumePlace& place) const {
  if (!lines_) return false;
  place.Records = recordsRead_;
  place.Lines = lines_->LineNo() - (hasPending_ ? 1 : 0);
  place.Offset = hasPending_ ? pendingOffset_ : lines_->LineEndOffset();
  return true;
}

bool TTxtReader::ResumeAt(const TResumePlace& place) {
  if (!lines_) return false;
  if (lines_->IsStream()) {
    // A compressed file or standard input cannot be entered at a byte of its
    // text: the records before the place are read again and passed over.
    if (place.Records < 0) return false;
    passOver_ = place;
    return true;
  }
  if (place.Offset < 0 || place.Offset > lines_->FileSize()) return false;
  resume_ = place;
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
  if (lines < 0) return -1;  // standard input: not known before its end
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
