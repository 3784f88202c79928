#include "values/SqliteDateFormatParser.h"

#include "platform/Utf8.h"

namespace tabulon {

void TSqliteDateFormatParser::BuildConvertibleFormats() {
  for (const auto& row : TDateFormatDetector::Rows()) {
    if (AsciiLower(row.FormatName).find("excel") != std::string::npos || row.FormatName == "yyyymm") continue;
    AddConvertibleFormat(row.FormatName);
  }
}

void TSqliteDateFormatParser::ConvertValue() {
  static const int isoDateRow = TDateFormatDetector::RowOf(kISODate);
  const int row = CurrentRow();
  if (row < 0 || row == isoDateRow) return;
  const std::string& format = CurrentFormat();
  const TDateLocaleTranslator& tr = Translator();
  const size_t bit = static_cast<size_t>(row);
  // The locale's markers and month names become English ones before matching.
  // With English texts translating changes nothing that matters, so it is skipped.
  std::string translated;
  std::string_view value = CurrentValue();
  if (!tr.AmPmIsEnglish() && format.find("AM") != std::string::npos &&
      (AmPmMemory().test(bit) || tr.HasLocalAmPm(value))) {
    AmPmMemory().set(bit);
    translated = tr.TranslateAmPm(value);
    value = translated;
  }
  if (!tr.MonthNamesAreEnglish() && AsciiUpper(format).find("MON") != std::string::npos &&
      (MonthMemory().test(bit) || tr.HasLocalMonthName(value))) {
    MonthMemory().set(bit);
    translated = tr.TranslateMonthNames(value);
    value = translated;
  }
  TDateComponents c;
  // A value that does not fit its layout is kept as it came.
  if (!ExtractComponents(value, row, c)) return;
  // Two digits for every part but the year and the fraction, so that SQLite's
  // date functions read the text and it sorts as a date.
  auto two = [](std::string& o, std::string_view part) {
    if (part.size() == 1 && part[0] >= '0' && part[0] <= '9') o.push_back('0');
    o.append(part);
  };
  std::string& out = Scratch();
  out.clear();
  if (!c.Year.empty()) {
    out += c.Year;
    if (!c.Month.empty()) out.push_back('-'), two(out, c.Month);
    if (!c.Day.empty()) out.push_back('-'), two(out, c.Day);
  }
  if (!c.Hour.empty()) {
    out.push_back(' ');
    two(out, c.Hour);
    if (!c.Minute.empty()) {
      out.push_back(':');
      two(out, c.Minute);
      if (!c.Second.empty()) {
        out.push_back(':');
        two(out, c.Second);
        if (!c.Fraction.empty()) out.append(1, '.').append(c.Fraction);
      }
    }
  }
  CurrentValue().assign(out);
}

void TSqliteDateFormatParser::FinishValue() {
  std::string& v = CurrentValue();
  size_t n = v.size();
  while (n > 0 && static_cast<unsigned char>(v[n - 1]) <= 32) --n;
  v.resize(n);
  size_t i = 0;
  while (i < v.size() && static_cast<unsigned char>(v[i]) <= 32) ++i;
  if (i > 0) v.erase(0, i);
}

void RegisterDateFormatParsers() {
  TRttiUtil::RegisterType<TDateFormatParser>("UDateFormatParser");
  TRttiUtil::RegisterType<TSqliteDateFormatParser>("USqliteDateFormatParser");
}

}  // namespace tabulon
