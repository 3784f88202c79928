// Record assembly of TTxtReader over text built from the input: records spanning
// lines (quoted line breaks kept as written, blank lines inside quoted values, short
// rows joined in multi-line mode unless the next line would overflow them), a
// header, a start row, short rows padded to the column count, blank lines. Property: the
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
        const bool crLf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        breaks_.push_back(crLf ? "\r\n" : std::string(1, c));
        if (crLf) ++i;
      } else {
        line += c;
      }
    }
    if (!line.empty()) {
      lines_.push_back(line);
      breaks_.push_back("");
    }
    pos_ = static_cast<size_t>(o.startRow - 1);
    parser_.SetDelimiter(static_cast<unsigned char>(o.delimiter));
    parser_.SetQuoteChar(static_cast<unsigned char>(o.quote));
  }

  TResult Read() {
    TResult r;
    Next();
    const bool fromData = names_.empty();
    if (fromData) names_ = values_;
    // A first data row of empty values keeps its columns; a header's trailing
    // empty names go.
    bool allBlank = true;
    for (const auto& n : names_) allBlank = allBlank && Blank(n);
    if (!(fromData && allBlank))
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

  // Where a record's text stands: inside a quoted value or not. A quote opens one
  // only where a value begins (after blanks); a doubled quote inside stands for one.
  struct TScan {
    bool inQuote = false, start = true;
  };
  void Scan(const std::string& line, TScan& s) const {
    const char q = o_.quote, d = o_.delimiter;
    for (size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (s.inQuote) {
        if (line[i] != q) continue;
        if (i + 1 < line.size() && line[i + 1] == q) {
          ++i;
        } else {
          s.inQuote = false;
          s.start = true;
        }
        continue;
      }
      if (s.start) {
        if (c != 0 && c <= 32 && c != 9) continue;
        if (line[i] == q) {
          s.inQuote = true;
          s.start = false;
          continue;
        }
        if (line[i] == d) continue;
        s.start = false;
      }
      if (line[i] == d || (c < 32 && c != 9 && c != 10 && c != 13)) s.start = true;
    }
  }

  void Pad(size_t width) {
    if (values_.size() < width) values_.resize(width);
  }

  // false: the file ended before the record was complete.
  bool Record() {
    values_.clear();
    std::string text;
    bool fresh = true, shortRow = false;
    TScan scan;
    const bool quoted = o_.multiLine && o_.quote;
    size_t width = width_ > 0 ? static_cast<size_t>(width_) : 0;
    while (true) {
      if (!More()) {
        if (!fresh) ++read_;  // a record cut short by the end still counts
        return false;
      }
      const size_t at = pos_++;
      const std::string& line = lines_[at];
      if (Blank(line) && !scan.inQuote) {
        if (More()) continue;
        if (fresh) {
          end_ = true;
          ++read_;
          return false;
        }
        // Blank lines up to the end: the short row begun ends as at the end of the file.
        ++read_;
        Pad(width);
        return true;
      }
      const size_t before = text.size();
      if (!o_.multiLine || fresh)
        text = line;
      else
        text += breaks_[at - 1] + line;
      fresh = false;
      if (quoted) Scan(line, scan);
      if (shortRow) {
        parser_.Parse(text);
        parser_.GetValues(values_);
        if (values_.size() > width) {  // the line is a record of its own
          --pos_;
          text.resize(before);
          parser_.Parse(text);
          parser_.GetValues(values_);
          Pad(width);
          break;
        }
        shortRow = false;
      }
      if (scan.inQuote && More()) continue;
      parser_.Parse(text);
      parser_.GetValues(values_);
      if (!o_.multiLine) {
        Pad(width);
      } else if (scan.inQuote) {
        // The end of the file inside a quoted value: it keeps what was read.
      } else if (values_.size() < width) {
        if (More()) {
          shortRow = true;
          continue;
        }
        Pad(width);
      }
      break;
    }
    ++read_;
    return true;
  }

  TOptions o_;
  int width_;
  std::vector<std::string> lines_;
  std::vector<std::string> breaks_;  // the break that ended each line ("" for the last without one)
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
