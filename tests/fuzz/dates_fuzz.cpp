// Date detection and conversion over arbitrary bytes: the first byte picks the
// format option and the locale, the rest is the value. Besides crashes it checks
// that the shortcut in front of every pattern never refuses a value PCRE2 itself
// would match, and that only EConvertError ever leaves the parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Locale.h"
#include "platform/Utf8.h"
#include "values/ConvertError.h"
#include "values/DateFormatDetector.h"
#include "values/NumberFormatParser.h"
#include "values/SqliteDateFormatParser.h"

namespace {

using namespace tabulon;

TLocaleInfo German() {
  TLocaleInfo info;
  info.DecimalSeparator = ",";
  info.TimeAMString = "vorm.";
  info.TimePMString = "nachm.";
  info.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& rows = TDateFormatDetector::Rows();
  const unsigned selector = data[0];
  std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string option = selector % 96 < rows.size() ? rows[selector % 96].FormatName
                       : selector % 2             ? std::string(kDetectPerRecord)
                                                  : std::string("Auto Detect");
  TScopedLocale locale(selector & 0x80 ? German() : TLocaleInfo{});
  TSqliteDateFormatParser parser;

  std::string detected = parser.DetectFormat(value);
  int row = TDateFormatDetector::RowOf(detected);
  if ((row < 0) != (detected == kCannotDetect)) __builtin_trap();

  // The prepared value as detection sees it.
  std::string prepared = Trim(value);
  prepared = AsciiUpper(prepared);
  DequoteInPlace(prepared, '"');
  DequoteInPlace(prepared, '\'');
  if (IsValidUtf8(prepared)) {
    for (size_t r = 0; r < rows.size(); ++r) {
      const TRegex& regex = TDateFormatDetector::RowRegex(r);
      if (regex.Matches(prepared) != regex.MatchesUnfiltered(prepared)) __builtin_trap();
    }
    if (row >= 0 && !TDateFormatDetector::RowRegex(static_cast<size_t>(row)).Matches(prepared)) __builtin_trap();
  } else if (row >= 0) {
    __builtin_trap();
  }

  try {
    std::string out = parser.ParseValue(value, option);
    if (value.empty() && !out.empty()) __builtin_trap();
  } catch (const EConvertError&) {
  }
  try {
    (void)parser.ParseDateTime(value, option);
  } catch (const EConvertError&) {
  }
  if (row >= 0) {
    try {
      (void)parser.ParseValue(value, detected);
    } catch (const EConvertError&) {
    }
  }
  return 0;
}
