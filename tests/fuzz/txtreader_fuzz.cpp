// Record assembly of TTxtReader over text built from the input: records spanning
// lines (quoted line breaks, short rows joined in multi-line mode), a header,
// a start row, short rows padded to the column count, blank lines. Property: the
// reader delivers the same column names, and the same records with the same
// indexes, as a plain reference reader that follows the documented steps on a
// plain split of the same bytes into lines. Both use the line parser, which has a
// target of its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "textsource/LineTextParser.h"
#include "textsource/TxtReader.h"

namespace {

using namespace tabulon;

struct TOptions {
  bool header = false, multiLine = false;
  int64_t startRow = 1;
  int columnCount = 0;
  char delimiter = ',', quote = '"';
};

struct TRecord {
  int64_t index;
  std::vector<std::string> values;
  bool operator==(const TRecord& o) const { return index == o.index && values == o.values; }
};

struct TResult {
  std::vector<std::string> names;
  std::vector<TRecord> records;
  bool operator==(const TResult& o) const { return names == o.names && records == o.records; }
};

bool Blank(const std::string& s) {
  for (unsigned char c : s)
    if (c > 32) return false;
  return true;
}

// The documented reader on lines split at CR LF, LF or CR.
class TReference {
 public:
  TReference(const std::string& text, const TOptions& o) : o_(o), width_(o.columnCount) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\r' || c == '\n') {
        lines_.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines_.push_back(line);
    pos_ = static_cast<size_t>(o.startRow - 1);
    parser_.SetDelimiter(static_cast<unsigned char>(o.delimiter));
    parser_.SetQuoteChar(static_cast<unsigned char>(o.quote));
  }

  TResult Read() {
    TResult r;
    Next();
    if (names_.empty()) names_ = values_;
    while (!names_.empty() && Blank(names_.back())) names_.pop_back();
    if (width_ <= 1) width_ = static_cast<int>(names_.size());
    r.names = names_;
    while (!end_ && r.records.size() < 100000) {
      TRecord rec{o_.header ? read_ - 1 : read_, {}};
      for (int i = 0; i < width_; ++i)
        rec.values.push_back(static_cast<size_t>(i) < values_.size() ? values_[static_cast<size_t>(i)] : "");
      r.records.push_back(rec);
      Next();
    }
    return r;
  }

 private:
  bool More() const { return pos_ < lines_.size(); }

  void Next() {
    while (true) {
      if (!More()) {
        end_ = true;
        ++read_;
        return;
      }
      if (!Record()) return;
      if (o_.header && read_ == 1) {
        names_ = values_;
        width_ = static_cast<int>(values_.size());
        values_.clear();
        if (More()) continue;
        end_ = true;
      }
      return;
    }
  }

  // false: the file ended before the record was complete.
  bool Record() {
    values_.clear();
    std::string text;
    bool fresh = true;
    size_t width = width_ > 0 ? static_cast<size_t>(width_) : 0;
    while (true) {
      if (!More()) {
        if (!fresh) ++read_;  // a record cut short by the end still counts
        return false;
      }
      const std::string& line = lines_[pos_++];
      if (Blank(line)) {
        if (More()) continue;
        if (fresh) {
          end_ = true;
          ++read_;
          return false;
        }
        // Blank lines up to the end: the record begun ends as at the end of the file.
        ++read_;
        size_t open = 0;
        if (o_.quote)
          for (char c : text) open += c == o_.quote;
        if (o_.multiLine && open % 2) return false;
        if (values_.size() < width) values_.resize(width);
        return true;
      }
      text = fresh ? line : text + "\r\n" + line;
      fresh = false;
      parser_.Parse(text);
      parser_.GetValues(values_);
      size_t quotes = 0;
      if (o_.quote)
        for (char c : text) quotes += c == o_.quote;
      bool complete;
      if (!o_.multiLine) {
        if (values_.size() < width) values_.resize(width);
        complete = true;
      } else if (quotes % 2) {
        complete = false;
      } else if (values_.size() >= width) {
        complete = true;
      } else if (More()) {
        complete = false;
      } else {
        values_.resize(width);
        complete = true;
      }
      if (complete) break;
    }
    ++read_;
    return true;
  }

  TOptions o_;
  int width_;
  std::vector<std::string> lines_;
  size_t pos_ = 0;
  TLineTextParser parser_;
  std::vector<std::string> values_, names_;
  int64_t read_ = 0;
  bool end_ = false;
};

TResult ReadWithTheReader(const std::string& file, const TOptions& o) {
  TTxtReader r;
  r.SetFileName(file);
  r.SetEncodingName("Ansi");
  r.SetStartRow(o.startRow);
  r.SetDelimiter(static_cast<unsigned char>(o.delimiter));
  r.SetQuotedBy(static_cast<unsigned char>(o.quote));
  r.SetMultiLine(o.multiLine);
  r.SetHasHeader(o.header);
  r.SetColumnCount(o.columnCount);
  r.Open();
  TResult res;
  for (int i = 0; i < r.ColumnCount(); ++i) res.names.push_back(r.ColumnName(i));
  while (r.HasNext() && res.records.size() < 100000) {
    TRecord rec{r.CurrentIndex(), {}};
    for (int i = 0; i < r.ConfiguredColumnCount(); ++i) rec.values.push_back(r.ColumnValue(i));
    res.records.push_back(rec);
    r.Next();
  }
  r.Close();
  return res;
}

const std::string& TempFile() {
  static const std::string path = [] {
    char dir[] = "/tmp/tabulon-fuzz-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    return std::string(dir) + "/d.csv";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const char* const pieces[] = {"a", "b", "1", ",", ",", ";", "\t", " ", "\"", "\"", "'", "\r\n", "\n", "\r",
                                       "\n", "xy", ""};
  static const char delimiters[] = {',', ';', '\t', ' '};
  static const char quotes[] = {'"', '\'', 0};
  TOptions o;
  o.header = data[0] & 1;
  o.multiLine = data[0] & 2;
  o.startRow = 1 + ((data[0] >> 2) & 3);
  o.columnCount = data[1] % 6;
  o.delimiter = delimiters[(data[1] / 6) % 4];
  o.quote = quotes[data[2] % 3];
  std::string text;
  for (size_t i = 3; i < size; ++i) text += pieces[data[i] % std::size(pieces)];
  if (text.empty()) return 0;
  WriteFileBytes(TempFile(), text);
  TResult got = ReadWithTheReader(TempFile(), o);
  TResult want = TReference(text, o).Read();
  if (!(got == want)) __builtin_trap();
  return 0;
}
