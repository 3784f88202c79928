// Number notations over arbitrary bytes: detection, then rewriting in both modes
// on a point and a comma machine. Only the hexadecimal notation may fail, and
// only with EConvertError.
// Then the property: a number built from the input (sign, digits, fraction) and
// written in one of the notations users write (decimal comma with dot grouping,
// trailing minus, parentheses, dollar sign, grouping commas, quotes, NumberInt)
// is detected and rewritten to the plain form holding the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Locale.h"
#include "values/ConvertError.h"
#include "values/NumberFormatParser.h"

namespace {

using namespace tabulon;

// Groups of three digits from the right, joined by `sep`.
std::string Grouped(const std::string& digits, char sep) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

void Property(const uint8_t* data, size_t size) {
  if (size < 4) return;
  bool negative = data[0] & 1;
  int notation = (data[0] >> 1) % 9;
  size_t intLen = 1 + data[1] % 9;
  size_t fracLen = data[2] % 6;
  if (fracLen == 3) fracLen = 2;  // "1,234" reads either way; the machine decides that one
  std::string digits;
  for (size_t i = 3; digits.size() < intLen + fracLen; ++i) digits += static_cast<char>('0' + (i < size ? data[i] : i) % 10);
  std::string whole = digits.substr(0, intLen), frac = digits.substr(intLen);
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  bool integer = notation == 8;
  if (integer) frac.clear();
  std::string plain = (negative ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
  std::string text;
  switch (notation) {
    case 0: text = plain; break;
    case 1: text = (negative ? "-" : "") + whole + (frac.empty() ? "" : "," + frac); break;         // decimal comma
    case 2:                                                                                          // trailing minus
      text = whole + (frac.empty() ? "" : "," + frac) + (negative ? "-" : "");
      if (frac.empty()) text = whole + (negative ? "-" : "");
      break;
    case 3: text = negative ? "(" + whole + (frac.empty() ? "" : "." + frac) + ")" : plain; break;  // parentheses
    case 4: text = (negative ? "-$" : "$") + whole + (frac.empty() ? "" : "." + frac); break;       // dollar
    case 5:                                                                                          // 1,234,567.89
      if (frac.empty() || whole.size() < 4) return;
      text = (negative ? "-" : "") + Grouped(whole, ',') + "." + frac;
      break;
    case 6:                                                                                          // 1.234.567,89
      if (frac.empty() || whole.size() < 4) return;
      text = (negative ? "-" : "") + Grouped(whole, '.') + "," + frac;
      break;
    case 7: text = "'" + plain + "'"; break;
    case 8: text = "NumberInt(" + plain + ")"; break;
  }
  if (notation == 1 && frac.empty()) return;  // no comma: an integer, case 0 covers it
  for (const char* separator : {".", ","}) {
    TLocaleInfo info;
    info.DecimalSeparator = separator;
    TScopedLocale locale(info);
    TNumberFormatParser parser;
    std::string out = parser.Normalize(text, parser.DetectFormat(text), "SQL");
    char* end = nullptr;
    double got = std::strtod(out.c_str(), &end);
    if (out.empty() || *end != '\0') __builtin_trap();  // not a plain number
    if (got != std::strtod(plain.c_str(), nullptr)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* separator : {".", ","}) {
    TLocaleInfo info;
    info.DecimalSeparator = separator;
    TScopedLocale locale(info);
    TNumberFormatParser parser;
    TNumberFormat format = parser.DetectFormat(text);
    if (format == TNumberFormat::nfUndefined) __builtin_trap();
    for (const char* mode : {"DB", "SQL"}) {
      try {
        std::string out = parser.Normalize(text, format, mode);
        // Rewriting never makes a text longer than its input plus a sign and
        // the separator of an exponent form.
        if (format != TNumberFormat::nfHex && format != TNumberFormat::nfBoolean && out.size() > text.size() + 1)
          __builtin_trap();
      } catch (const EConvertError&) {
        if (format != TNumberFormat::nfHex) __builtin_trap();
      }
      // A remembered notation meets other texts of the column.
      try {
        (void)parser.Normalize(text, static_cast<TNumberFormat>((size ? data[0] : 0) % 8), mode);
      } catch (const EConvertError&) {
      }
    }
  }
  Property(data, size);
  return 0;
}
