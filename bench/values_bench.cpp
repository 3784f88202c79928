// Number and date conversion: the per-value work of every numeric and date
// column of an import.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "values/DateFormatParser.h"
#include "values/NumberFormatParser.h"
#include "values/SqliteDateFormatParser.h"

namespace {

using namespace tabulon;

// English month abbreviations, used only for layout 2 ("dd Mon yyyy").
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 4096 distinct values of one layout, deterministic.
std::vector<std::string> DateValues(int layout) {
  std::vector<std::string> values;
  // A linear congruential generator with a fixed seed, so every run sees the same 4096 values.
  // Shifting right by 8 drops the weakest low bits before the modulo.
  unsigned seed = 12345;
  auto next = [&](unsigned mod) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % mod;
  };
  char buf[64];
  for (int i = 0; i < 4096; ++i) {
    // Days stay within 1..28, so every month gives a valid date; years run from 1950 to 2049.
    unsigned y = 1950 + next(100), m = 1 + next(12), d = 1 + next(28);
    unsigned hh = next(24), mi = next(60), ss = next(60);
    // Layouts 0, 1 and 2 match kFixedFormats[0..2] index for index.
    if (layout == 0)
      std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", y, m, d, hh, mi, ss);
    else if (layout == 1)
      std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", m, d, y);
    else
      std::snprintf(buf, sizeof buf, "%02u %s %04u", d, kMonths[m - 1], y);
    values.emplace_back(buf);
  }
  return values;
}

// Must stay in the same order as the layouts in DateValues, because the benchmark argument indexes
// both.
const char* const kFixedFormats[] = {"yyyy-mm-dd hh24:mi:ss", "mm/dd/yyyy", "dd mon yyyy"};

void BM_ParseValueFixedFormat(benchmark::State& state) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  // One argument picks both the format and the matching value set.
  const int layout = static_cast<int>(state.range(0));
  const std::string format = kFixedFormats[layout];
  std::vector<std::string> values = DateValues(layout);
  size_t i = 0;
  for (auto _ : state) {
    std::string out = parser.ParseValue(values[i], format);
    benchmark::DoNotOptimize(out.data());
    // Masking with 4095 wraps the index over the 4096 values (4095 → 0); this works only because
    // the count is a power of two.
    i = (i + 1) & 4095;
  }
  // The label shows which format a result line belongs to.
  state.SetLabel(format);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseValueFixedFormat)->Arg(0)->Arg(1)->Arg(2);

// Two date columns with different layouts, as an import alternates them.
void BM_ParseValueTwoColumns(benchmark::State& state) {
  TScopedLocale locale{TLocaleInfo{}};
  TSqliteDateFormatParser parser;
  // Row i of a and row i of b are parsed together, so each iteration counts as two items.
  std::vector<std::string> a = DateValues(0), b = DateValues(1);
  size_t i = 0;
  for (auto _ : state) {
    std::string x = parser.ParseValue(a[i], kFixedFormats[0]);
    std::string y = parser.ParseValue(b[i], kFixedFormats[1]);
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(y.data());
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_ParseValueTwoColumns);

// A German locale: month names really are translated.
void BM_ParseValueTranslatedMonths(benchmark::State& state) {
  // Only the short month names change. The values still come from kMonths, so they carry the
  // English abbreviations.
  TLocaleInfo info;
  info.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  TScopedLocale locale(info);
  TSqliteDateFormatParser parser;
  std::vector<std::string> values = DateValues(2);
  size_t i = 0;
  for (auto _ : state) {
    std::string out = parser.ParseValue(values[i], "dd mon yyyy");
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseValueTranslatedMonths);

// Values no row matches: the whole table is tried.
void BM_DetectFormatNoMatch(benchmark::State& state) {
  // The detector is built once, outside the loop. The ten values are cycled with % because their
  // count is not a power of two.
  TDateFormatDetector detector;
  const std::vector<std::string> values = {"hello world", "N/A", "12.34.56.78", "2020-13-45", "abc 12 xyz 2020",
                                           "Tue 2020",    "#",   "1234567",     "-42",        "2020/01/02 25:61"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(detector.DetectRow(values[i]));
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DetectFormatNoMatch);

// A value found at row 41 ("yyyy-mm-dd"), half way down the table.
void BM_DetectFormatMidTable(benchmark::State& state) {
  TDateFormatDetector detector;
  std::string value = "2020-01-02";
  // The same value is detected on every iteration.
  for (auto _ : state) benchmark::DoNotOptimize(detector.DetectRow(value));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DetectFormatMidTable);

// Odd indices give two-decimal values and even ones plain integers: v = 1234567 becomes "12345.67"
// when i is odd and "1234567" when i is even. Values never contain grouping separators.
std::vector<std::string> PlainNumbers() {
  std::vector<std::string> values;
  unsigned seed = 777;
  char buf[32];
  for (int i = 0; i < 4096; ++i) {
    seed = seed * 1103515245u + 12345u;
    unsigned v = (seed >> 4) % 10000000u;
    if (i % 2)
      std::snprintf(buf, sizeof buf, "%u.%02u", v / 100, v % 100);
    else
      std::snprintf(buf, sizeof buf, "%u", v);
    values.emplace_back(buf);
  }
  return values;
}

void BM_NormalizePlain(benchmark::State& state) {
  TScopedLocale locale{TLocaleInfo{}};
  TNumberFormatParser parser;
  // Argument 1 selects "DB" and 0 selects "SQL"; the label names the mode on each result line.
  const char* mode = state.range(0) ? "DB" : "SQL";
  std::vector<std::string> values = PlainNumbers();
  size_t i = 0;
  for (auto _ : state) {
    std::string out = parser.Normalize(values[i], TNumberFormat::nfNormal, mode);
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) & 4095;
  }
  state.SetLabel(mode);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NormalizePlain)->Arg(1)->Arg(0);

void BM_NormalizePlainCommaMachine(benchmark::State& state) {
  TLocaleInfo info;
  // Only the decimal separator changes to ','. The values keep '.' as their separator.
  info.DecimalSeparator = ",";
  TScopedLocale locale(info);
  TNumberFormatParser parser;
  std::vector<std::string> values = PlainNumbers();
  size_t i = 0;
  for (auto _ : state) {
    std::string out = parser.Normalize(values[i], TNumberFormat::nfNormal, "DB");
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NormalizePlainCommaMachine);

void BM_DetectNumberFormat(benchmark::State& state) {
  TScopedLocale locale{TLocaleInfo{}};
  TNumberFormatParser parser;
  std::vector<std::string> values = PlainNumbers();
  size_t i = 0;
  for (auto _ : state) {
    // The format is detected value by value across the same mixed set of integers and decimals.
    benchmark::DoNotOptimize(parser.DetectFormat(values[i]));
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DetectNumberFormat);

}  // namespace
