// TLineTextParser::Parse over arbitrary bytes with every kind of delimiter and
// quote, plus a round trip: values written quoted (quotes doubled) and joined by the
// delimiter must split back into exactly those values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textsource/LineTextParser.h"

namespace {

const char32_t kDelimiters[] = {U',', U';', U'\t', U' ', U'|', U'#', 0, U'\x01', U'\u20AC', U'\U0001F600', U'"'};
const char32_t kQuotes[] = {U'"', U'\'', 0, U'\u00AB', U',', U' '};

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char32_t delimiter = kDelimiters[data[0] % std::size(kDelimiters)];
  const char32_t quote = kQuotes[data[1] % std::size(kQuotes)];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  tabulon::TLineTextParser parser;
  parser.SetDelimiter(delimiter);
  parser.SetQuoteChar(quote);
  parser.Parse(rest);
  std::vector<std::string> first;
  parser.GetValues(first);
  if (first.size() != parser.ValueCount()) __builtin_trap();
  size_t total = 0;
  for (const auto& v : first) total += v.size();
  if (total > rest.size()) __builtin_trap();  // values never hold more than the text
  parser.Parse(rest);
  std::vector<std::string> again;
  parser.GetValues(again);
  if (again != first) __builtin_trap();

  // Round trip: the bytes cut at 0xFF into values (no NUL, which ends a text).
  if (quote == 0 || quote == U' ' || quote == delimiter || delimiter == 0) return 0;  // a blank quote is skipped as a blank
  std::vector<std::string> values(1);
  for (char c : rest) {
    if (c == '\xFF')
      values.emplace_back();
    else
      values.back().push_back(c == '\0' ? 'z' : c);
  }
  const std::string q = Utf8(quote);
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) line += Utf8(delimiter);
    line += q;
    for (size_t p = 0; p < values[i].size();) {
      if (values[i].compare(p, q.size(), q) == 0) {
        line += q + q;
        p += q.size();
      } else {
        line += values[i][p++];
      }
    }
    line += q;
  }
  parser.Parse(line);
  std::vector<std::string> back;
  parser.GetValues(back);
  if (back != values) __builtin_trap();
  return 0;
}
