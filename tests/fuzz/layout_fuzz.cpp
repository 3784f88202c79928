// Layout detection (TTxtReadParser) over a table built from the input: rows of
// plain values joined by one of the delimiters users write (",", ";", tab, "|"),
// every value quoted or none, the first row possibly a header. Property: the
// delimiter and the column count proposed are the ones the table was written
// with, and the header proposal holds exactly when a first-row value marks a
// header (ends with ID, NAME, SUM or COUNT, or holds DATE) or ProposeHeader
// finds the first row naming the rows below it. Arbitrary bytes are
// analysed too, and must give a proposal or a reading error, nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "textsource/TxtReadParser.h"
#include "values/FieldTypeProposal.h"

namespace {

using namespace tabulon;

const std::string& TempFile() {
  static const std::string path = [] {
    char dir[] = "/tmp/tabulon-fuzz-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    return std::string(dir) + "/d.csv";
  }();
  return path;
}

TTxtParseParams Params() {
  TTxtParseParams p;
  p.FileName = TempFile();
  p.EncodingName = "Auto Detect";
  return p;
}

bool MarksHeader(std::string v) {
  v = AsciiUpper(v);
  auto ends = [&](const char* s) {
    std::string t(s);
    return v.size() >= t.size() && v.compare(v.size() - t.size(), t.size(), t) == 0;
  };
  return ends("ID") || ends("NAME") || ends("SUM") || ends("COUNT") ||
         (v.find("DATE") != std::string::npos && v.find("ISODATE(") == std::string::npos);
}

void Table(const uint8_t* data, size_t size) {
  static const char delimiters[] = {',', ';', '\t', '|'};
  static const char* const words[] = {"id", "Name", "amount", "x", "42", "3.5", "Date1", "total_sum", "n", "ok",
                                      "AB", "item_count", "v", "a b", "z"};
  char delimiter = delimiters[data[0] % 4];
  bool quoted = data[0] & 4;
  size_t columns = 2 + data[1] % 6;
  std::vector<std::vector<std::string>> rows;
  size_t i = 2;
  for (int r = 0; r < 2 + data[2] % 3; ++r) {
    rows.emplace_back();
    for (size_t c = 0; c < columns; ++c) {
      std::string w = words[(i < size ? data[i] : r * 7 + c) % std::size(words)];
      ++i;
      // A blank inside a value would be a delimiter of its own for the space rule.
      if (!quoted && w.find(' ') != std::string::npos) w = "ab";
      rows.back().push_back(w);
    }
  }
  std::string text;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c) text += delimiter;
      text += quoted ? "\"" + row[c] + "\"" : row[c];
    }
    text += "\r\n";
  }
  WriteFileBytes(TempFile(), text);
  TTxtReadParser parser;
  parser.Update(Params());
  if (parser.DetectedDelimiter() != static_cast<char32_t>(delimiter)) __builtin_trap();
  if (parser.DetectedColumnCount() != static_cast<int32_t>(columns)) __builtin_trap();
  bool header = false;
  for (const auto& v : rows[0]) header = header || MarksHeader(v);
  if (!header) header = ProposeHeader(rows[0], TSampleRows(rows.begin() + 1, rows.end()));
  if (parser.DetectedHeader() != header) __builtin_trap();
  if (parser.DetectedQuote() != (quoted ? U'"' : U'\0')) __builtin_trap();
}

void Bytes(const uint8_t* data, size_t size) {
  WriteFileBytes(TempFile(), std::string(reinterpret_cast<const char*>(data), size));
  TTxtReadParser parser;
  try {
    parser.Update(Params());
  } catch (const EError&) {
    return;  // not text, or not readable as the encoding says: a message, not a proposal
  }
  if (parser.DetectedColumnCount() < 0) __builtin_trap();
  if (parser.ColumnCount() != static_cast<int32_t>(parser.ColumnNames().size())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  if (data[3] & 1)
    Bytes(data + 4, size - 4);
  else
    Table(data, size);
  return 0;
}
