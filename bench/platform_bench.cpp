// Decoding and encoding through the ANSI code page: the path every "Ansi" source
// file and every log line takes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/AnsiCodePage.h"
#include "textsource/StringUtil.h"

namespace {

std::string MakeAnsiText(size_t bytes) {
  // Mostly ASCII with some Western European letters, as a typical export.
  static const char line[] = "1234;M\xFC" "ller;Stra\xDF" "e 5;K\xF6ln;2023-01-15;19,99\r\n";
  std::string s;
  while (s.size() < bytes) s += line;
  s.resize(bytes);
  return s;
}

void BM_AnsiDecode(benchmark::State& state) {
  const tabulon::TAnsiCodePage& page = tabulon::AnsiCodePage();
  std::string in = MakeAnsiText(4 << 20);
  std::string out;
  for (auto _ : state) {
    out.clear();
    page.DecodeAppend(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_AnsiDecode);

void BM_AnsiEncode(benchmark::State& state) {
  const tabulon::TAnsiCodePage& page = tabulon::AnsiCodePage();
  std::string in = page.Decode(MakeAnsiText(4 << 20));
  for (auto _ : state) {
    std::string out = page.Encode(in);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_AnsiEncode);

void BM_SplitText(benchmark::State& state) {
  std::string line = "2023-01-15|Mueller|Strasse 5|Koeln|19.99|A|B|C|D|E";
  std::vector<std::string> parts;
  for (auto _ : state) {
    tabulon::SplitText(line, '|', parts);
    benchmark::DoNotOptimize(parts.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SplitText);

}  // namespace
