/*
 * Decides from a sample of lines whether quoted values run over line ends, and reads that sample
 * from a file with a block text reader. ReadLayoutSample supplies both the lines and the moreLines
 * flag that ProposeMultiLine takes.
 */
#include "textsource/LayoutProposal.h"

#include <algorithm>

#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"

namespace tabulon {

bool ProposeMultiLine(const std::vector<std::string>& lines, char32_t delimiter, char32_t quote, bool moreLines) {
  if (quote == 0) return false;
  bool inside = false, spanned = false;
  for (const std::string& line : lines) {
    // A line that begins outside a quoted value starts a new value.
    bool valueStart = !inside;
    for (size_t pos = 0; pos < line.size();) {
      char32_t c = NextCodePoint(line, pos);
      if (inside) {
        if (c != quote) continue;
        size_t next = pos;
        if (pos < line.size() && NextCodePoint(line, next) == quote) {
          pos = next;  // a doubled quote: one quote inside the value
          continue;
        }
        inside = false;
        // A value that closes on a later line than the one that left it open is multi-line. For
        // example, "a,\"x" followed by "y\",b" gives true.
        if (spanned) return true;
        valueStart = false;
      } else if (c == quote && valueStart) {
        inside = true;
      } else {
        valueStart = c == delimiter;
      }
    }
    if (inside) spanned = true;
  }
  return spanned && moreLines;
}

std::vector<std::string> ReadLayoutSample(const std::string& fileName, const std::string& encodingName,
                                          int64_t startRow, size_t maxLines, bool& moreLines) {
  std::vector<std::string> lines;
  TBlockTextReader reader;
  reader.Open(fileName);
  reader.LogFallback = false;  // a trial read; the import logs it
  reader.SetEncodingName(encodingName);
  reader.SetStartPosition(0);
  for (int64_t i = 1; i < startRow && reader.HasMoreLines(); ++i) reader.ReadLine();
  while (lines.size() < maxLines && reader.HasMoreLines()) {
    reader.ReadLine();
    lines.push_back(reader.CurrentLine());
  }
  moreLines = reader.HasMoreLines();
  return lines;
}

}  // namespace tabulon
