// The text page's analysis of a 64 MiB file: the header and delimiter proposal
// (first lines only) and the field type proposals over every record, beside the
// reading alone (the reader's speed, which the analysis adds to). See the
// "Proposals" section of bench/README.md.
//
// The file: TABULON_BENCH_PROPOSAL, or else one generated on the first run at
// /tmp/tabulon_bench_proposal.csv (deterministic: a bank export with a running
// number, two dates, a booking text, a decimal-comma amount, an account code and
// a time stamp, 64 MiB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/FileUtil.h"
#include "textsource/FieldTypeSampling.h"
#include "textsource/TxtReadParser.h"
#include "textsource/TxtReader.h"

namespace {

const std::string& ProposalFile() {
  static const std::string file = [] {
    const char* v = std::getenv("TABULON_BENCH_PROPOSAL");
    std::string f = v && *v ? v : "/tmp/tabulon_bench_proposal.csv";
    if (tabulon::FileExists(f) && tabulon::FileSize(f) >= (uint64_t{64} << 20)) return f;
    std::ofstream out(f, std::ios::binary);
    out << "Nr;Buchungstag;Wertstellung;Buchungstext;Betrag;Konto;Erfasst\n";
    const char* texts[] = {"Lastschrift Stadtwerke", "Gutschrift Gehalt", "Kartenzahlung Supermarkt",
                           "Dauerauftrag Miete", "Überweisung Café Rößli"};
    uint64_t written = 0, n = 0;
    char line[256];
    while (written < (uint64_t{64} << 20)) {
      ++n;
      int day = 1 + static_cast<int>(n % 28), month = 1 + static_cast<int>(n / 28 % 12);
      long cents = static_cast<long>((n * 7919) % 400000) - 200000;
      int len = std::snprintf(line, sizeof line,
                              "%llu;%02d.%02d.2024;%02d.%02d.2024;%s;%s%ld,%02ld;DE%020llu;2024-%02d-%02d %02d:%02d:%02d\n",
                              static_cast<unsigned long long>(n), day, month, day, month, texts[n % 5],
                              cents < 0 ? "-" : "", std::labs(cents) / 100, std::labs(cents) % 100,
                              static_cast<unsigned long long>(n * 104729), month, day, static_cast<int>(n % 24),
                              static_cast<int>(n % 60), static_cast<int>(n * 7 % 60));
      out.write(line, len);
      written += static_cast<uint64_t>(len);
    }
    return f;
  }();
  return file;
}

void Configure(tabulon::TTxtReader& r) {
  r.SetFileName(ProposalFile());
  r.SetDelimiter(U';');
  r.SetHasHeader(true);
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(tabulon::FileSize(ProposalFile())));
}

// Every record through the reader, values touched, nothing inferred.
void BM_ReadAllRecords(benchmark::State& state) {
  for (auto _ : state) {
    tabulon::TTxtReader r;
    Configure(r);
    r.Open();
    size_t bytes = 0;
    int columns = r.ColumnCount();
    while (r.HasNext()) {
      for (int i = 0; i < columns; ++i) bytes += r.ColumnValue(i).size();
      r.Next();
    }
    r.Close();
    benchmark::DoNotOptimize(bytes);
  }
  SetBytes(state);
}
BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond);

// The field type proposals over the whole file.
void BM_FieldTypeProposals(benchmark::State& state) {
  for (auto _ : state) {
    tabulon::TTxtReader r;
    Configure(r);
    auto p = tabulon::SampleFieldTypes(r, 0);
    benchmark::DoNotOptimize(p);
  }
  SetBytes(state);
}
BENCHMARK(BM_FieldTypeProposals)->Unit(benchmark::kMillisecond);

// The layout proposal the page redoes on every change (first lines only).
void BM_LayoutProposal(benchmark::State& state) {
  for (auto _ : state) {
    tabulon::TTxtReadParser p;
    p.Update({ProposalFile(), "Auto Detect", 1, false, false, U',', U'"', 0});
    benchmark::DoNotOptimize(p.DetectedHeader());
  }
}
BENCHMARK(BM_LayoutProposal)->Unit(benchmark::kMillisecond);

}  // namespace
