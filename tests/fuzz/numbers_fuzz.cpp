// Number notations over arbitrary bytes: detection, then rewriting in both modes
// on a point and a comma machine. Only the hexadecimal notation may fail, and
// only with EConvertError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Locale.h"
#include "values/ConvertError.h"
#include "values/NumberFormatParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulon;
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
  return 0;
}
