#include "textsource/TxtReadParser.h"

#include "textsource/TxtReader.h"

#include <algorithm>

#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"
#include "values/FieldTypeProposal.h"

namespace tabulon {

namespace {

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Removes enclosing quotes; a doubled quote inside stands for one.
std::string Dequote(const std::string& value, char q) {
  if (value.size() < 2 || value.front() != q || value.back() != q) return value;
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    out.push_back(value[i]);
    if (value[i] == q && i + 2 < value.size() && value[i + 1] == q) ++i;
  }
  return out;
}

bool LooksLikeColumnName(const std::string& value) {
  std::string v = AsciiUpper(Dequote(Dequote(value, '\''), '"'));
  if (EndsWith(v, "ID") || EndsWith(v, "NAME") || EndsWith(v, "SUM") || EndsWith(v, "COUNT")) return true;
  return v.find("DATE") != std::string::npos && v.find("ISODATE(") == std::string::npos;
}

}  // namespace

void TTxtReadParser::Update(const TTxtParseParams& params) {
  const TTxtParseParams& s = settings_;
  if (params.FileName != s.FileName || params.EncodingName != s.EncodingName || params.StartRow != s.StartRow) {
    redoHeader_ = redoDelimiter_ = redoQuote_ = redoColumnCount_ = true;
  } else if (params.MultiLine != s.MultiLine) {
    redoColumnCount_ = true;
  } else if (params.Header != detectedHeader_) {
    detectedHeader_ = params.Header;
    redoHeader_ = false;
    redoColumnCount_ = true;
  } else if (params.ColumnCount != detectedColumnCount_) {
    detectedColumnCount_ = params.ColumnCount;
    redoColumnCount_ = false;
  } else if (params.Delimiter != detectedDelimiter_) {
    detectedDelimiter_ = params.Delimiter;
    redoDelimiter_ = false;
    redoColumnCount_ = true;
  } else if (params.QuotedBy != detectedQuote_) {
    detectedQuote_ = params.QuotedBy;
    redoQuote_ = false;
    redoColumnCount_ = true;
  }
  settings_ = params;
  Analyze();
}

void TTxtReadParser::Analyze() {
  // Steps 1-2: the line at the start row and the one after it. Lines before the
  // start row are read and dropped, never kept.
  const int64_t skip = std::max<int64_t>(int64_t{settings_.StartRow} - 1, 0);
  TBlockTextReader reader;
  reader.Open(settings_.FileName);
  reader.LogFallback = false;  // a trial read; the import logs it
  reader.SetEncodingName(settings_.EncodingName);
  reader.SetStartPosition(0);
  for (int64_t i = 0; i < skip && reader.HasMoreLines(); ++i) reader.ReadLine();
  if (reader.LineNo() < skip || !reader.HasMoreLines()) return;  // no line at the start row
  reader.ReadLine();
  firstLine_ = TrimRight(reader.CurrentLine());
  secondLine_.clear();
  belowLines_.clear();
  if (reader.HasMoreLines()) {
    reader.ReadLine();
    secondLine_ = TrimRight(reader.CurrentLine());
    belowLines_.push_back(secondLine_);
  }
  // What lies below the first line shows whether it names the columns.
  if (redoHeader_)
    while (belowLines_.size() < kHeaderSampleLines && reader.HasMoreLines()) {
      reader.ReadLine();
      belowLines_.push_back(TrimRight(reader.CurrentLine()));
    }

  if (redoQuote_) DetectQuote();
  if (redoDelimiter_) DetectDelimiter();
  if (redoHeader_ && (!settings_.MultiLine || !settings_.Header)) {
    DetectHeader();
    // A header line says little about quoting: look at the first data line instead.
    if (detectedHeader_ && redoQuote_ && detectedQuote_ == 0) {
      settings_.Header = true;
      DetectQuote();
    }
  }
  if (redoColumnCount_ && (!settings_.MultiLine || settings_.ColumnCount == 0)) DetectColumnCount();
  TakeColumnNamesFromReader();
}

void TTxtReadParser::Split(const std::string& line, char32_t delimiter, char32_t quote) {
  parser_.SetDelimiter(delimiter);
  parser_.SetQuoteChar(quote);
  parser_.Parse(line);
  parser_.GetValues(values_);
}

void TTxtReadParser::DetectQuote() {
  if (firstLine_.empty()) return;
  const std::string& line = settings_.Header && !secondLine_.empty() ? secondLine_ : firstLine_;
  Split(line, settings_.Delimiter, U'"');
  if (values_.empty()) return;
  const std::string& first = values_[0];
  if (!first.empty() && first[0] == '\'')
    detectedQuote_ = U'\'';
  else if ((!first.empty() && first[0] == '"') || Contains(line, '"'))
    detectedQuote_ = U'"';
  else
    detectedQuote_ = 0;
}

void TTxtReadParser::DetectDelimiter() {
  if (firstLine_.empty()) return;
  const std::string& line = firstLine_;
  const char32_t user = settings_.Delimiter;
  char32_t chosen = user;
  // Text right after a closing quote is a value of its own, so a line of quoted
  // values splits into several with any delimiter; only a delimiter that stands
  // outside the quotes shows that it separates the line.
  auto outsideQuotes = [&](char32_t d) {
    bool inside = false;
    for (size_t pos = 0; pos < line.size();) {
      char32_t c = NextCodePoint(line, pos);
      if (settings_.QuotedBy != 0 && c == settings_.QuotedBy)
        inside = !inside;
      else if (!inside && c == d)
        return true;
    }
    return false;
  };
  auto fieldsWith = [&](char32_t d) {
    Split(line, d, settings_.QuotedBy);
    size_t n = values_.size();
    return n >= 2 && settings_.QuotedBy != 0 && !outsideQuotes(d) ? size_t{1} : n;
  };
  size_t fields = fieldsWith(chosen);
  auto choose = [&](char32_t d) {
    chosen = d;
    fields = fieldsWith(d);
  };
  if (user == U',' && Contains(line, ',')) choose(U',');
  if (user == U'|' && Contains(line, '|')) choose(U'|');
  if (user == U'\t' && Contains(line, '\t')) choose(U'\t');
  if (fields < 2 && Contains(line, '|')) choose(U'|');
  if (fields < 2 && Contains(line, '#')) choose(U'#');
  if (fields < 2 && Contains(line, '\t')) choose(U'\t');
  if (Contains(line, ';')) choose(U';');  // a semicolon anywhere wins over a comma split
  if (fields < 2 && Contains(line, ' ')) choose(U' ');
  if (fields < 2) choose(U',');
  detectedDelimiter_ = chosen;
}

void TTxtReadParser::DetectHeader() {
  detectedHeader_ = false;
  if (firstLine_.empty()) return;
  Split(firstLine_, detectedDelimiter_, detectedQuote_);
  detectedHeader_ = std::any_of(values_.begin(), values_.end(), LooksLikeColumnName);
  if (detectedHeader_) return;
  // Names that are no numbers or dates above columns of numbers or dates, or
  // names that never occur again in their text columns.
  std::vector<std::string> first = values_;
  for (auto& v : first) v = Dequote(Dequote(v, '\''), '"');
  TSampleRows below;
  for (const auto& line : belowLines_) {
    if (line.empty()) continue;
    Split(line, detectedDelimiter_, detectedQuote_);
    below.push_back(values_);
  }
  detectedHeader_ = ProposeHeader(first, below);
}

void TTxtReadParser::DetectColumnCount() {
  if (firstLine_.empty()) return;
  Split(firstLine_, detectedDelimiter_, detectedQuote_);
  detectedColumnCount_ = static_cast<int32_t>(values_.size());
}

// The column names as the import will see them: a text reader with the user's
// settings (not the proposals).
void TTxtReadParser::TakeColumnNamesFromReader() {
  TTxtReader reader;
  reader.SetFileName(settings_.FileName);
  reader.SetEncodingName(settings_.EncodingName);
  reader.SetStartRow(settings_.StartRow);
  reader.SetDelimiter(settings_.Delimiter);
  reader.SetQuotedBy(settings_.QuotedBy);
  reader.SetMultiLine(settings_.MultiLine);
  reader.SetHasHeader(settings_.Header);
  reader.SetColumnCount(settings_.ColumnCount);
  reader.Open();
  values_ = reader.ColumnNames();
  reader.Close();
  settings_.ColumnCount = static_cast<int32_t>(values_.size());
}

}  // namespace tabulon
