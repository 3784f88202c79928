// Text reading on generated CSV files (see bench/gen_csv.py and the "Text reading"
// section of bench/README.md): line counting, reading every line through the block
// reader in UTF-8 and UTF-16, splitting lines, each beside `wc -l` on the same file
// in the same run, and the resident memory a streamed read adds.
//
// Files (environment variables; a missing file skips its benchmarks):
//   TABULON_BENCH_CSV    UTF-8 CSV      (default bench/data/bench.csv)
//   TABULON_BENCH_CSV16  UTF-16 LE CSV  (default bench/data/bench16.csv)
//   TABULON_BENCH_BIG    large CSV for the memory figure (default bench/data/bench2g.csv)
//   TABULON_BENCH_CSVMIX UTF-8 CSV with a windows-1252 line every 1000 lines
//                        (default bench/data/benchmix.csv, gen_csv.py --ansi-every=1000)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "textsource/BlockTextReader.h"
#include "textsource/LineTextParser.h"
#include "textsource/TxtFileLineCounter.h"

extern char** environ;

namespace {

std::string FileFromEnv(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

const std::string& Utf8File() {
  static const std::string f = FileFromEnv("TABULON_BENCH_CSV", "bench/data/bench.csv");
  return f;
}
const std::string& Utf16File() {
  static const std::string f = FileFromEnv("TABULON_BENCH_CSV16", "bench/data/bench16.csv");
  return f;
}
const std::string& MixFile() {
  static const std::string f = FileFromEnv("TABULON_BENCH_CSVMIX", "bench/data/benchmix.csv");
  return f;
}
const std::string& BigFile() {
  static const std::string f = FileFromEnv("TABULON_BENCH_BIG", "bench/data/bench2g.csv");
  return f;
}

bool Usable(benchmark::State& state, const std::string& file) {
  if (tabulon::FileExists(file)) return true;
  state.SkipWithError(("missing " + file + " (make it with bench/gen_csv.py)").c_str());
  return false;
}

void SetBytes(benchmark::State& state, const std::string& file) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(tabulon::FileSize(file)));
}

// The yardstick: `wc -l` run as a child process on the same file.
double ChildCpuSeconds() {
  struct rusage ru {};
  getrusage(RUSAGE_CHILDREN, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The child's processor time is not in Google Benchmark's CPU column: it is given as
// the counter cpu_bytes_per_second, to compare with the others' CPU figures on a
// machine that other work keeps busy.
void WcL(benchmark::State& state, const std::string& file) {
  if (!Usable(state, file)) return;
  const double cpuBefore = ChildCpuSeconds();
  for (auto _ : state) {
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string prog = "wc", opt = "-l", path = file;
    char* argv[] = {prog.data(), opt.data(), path.data(), nullptr};
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start wc");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  const double cpu = ChildCpuSeconds() - cpuBefore;
  if (cpu > 0)
    state.counters["cpu_bytes_per_second"] =
        static_cast<double>(state.iterations()) * static_cast<double>(tabulon::FileSize(file)) / cpu;
  SetBytes(state, file);
}

void BM_WcL_Utf8(benchmark::State& state) { WcL(state, Utf8File()); }
BENCHMARK(BM_WcL_Utf8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CountFileLines(benchmark::State& state) {
  if (!Usable(state, Utf8File())) return;
  int64_t n = 0;
  for (auto _ : state) n = tabulon::CountFileLines(Utf8File());
  state.counters["lines"] = static_cast<double>(n);
  SetBytes(state, Utf8File());
}
BENCHMARK(BM_CountFileLines)->UseRealTime()->Unit(benchmark::kMillisecond);

void ReadEveryLine(benchmark::State& state, const std::string& file, const char* encoding) {
  if (!Usable(state, file)) return;
  int64_t lines = 0;
  for (auto _ : state) {
    tabulon::TBlockTextReader reader;
    reader.Open(file);
    reader.SetEncodingName(encoding);
    size_t chars = 0;
    while (reader.HasMoreLines()) {
      reader.ReadLine();
      chars += reader.CurrentLine().size();
    }
    benchmark::DoNotOptimize(chars);
    lines = reader.LineNo();
  }
  state.counters["lines"] = static_cast<double>(lines);
  SetBytes(state, file);
}

void BM_BlockTextReader_Utf8(benchmark::State& state) { ReadEveryLine(state, Utf8File(), "UTF-8"); }
BENCHMARK(BM_BlockTextReader_Utf8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same file through the ANSI code page.
void BM_BlockTextReader_Ansi(benchmark::State& state) { ReadEveryLine(state, Utf8File(), "Ansi"); }
BENCHMARK(BM_BlockTextReader_Ansi)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same file with the encoding left to the reader (no mark: the first MiB decides).
void BM_BlockTextReader_AutoDetect(benchmark::State& state) { ReadEveryLine(state, Utf8File(), "Auto Detect"); }
BENCHMARK(BM_BlockTextReader_AutoDetect)->UseRealTime()->Unit(benchmark::kMillisecond);

// "UTF-8" with one line in 1000 that is not UTF-8: the blocks holding one are
// read line by line.
void BM_BlockTextReader_Utf8AnsiLines(benchmark::State& state) { ReadEveryLine(state, MixFile(), "UTF-8"); }
BENCHMARK(BM_BlockTextReader_Utf8AnsiLines)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WcL_Utf16(benchmark::State& state) { WcL(state, Utf16File()); }
BENCHMARK(BM_WcL_Utf16)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BlockTextReader_Unicode(benchmark::State& state) { ReadEveryLine(state, Utf16File(), "Unicode"); }
BENCHMARK(BM_BlockTextReader_Unicode)->UseRealTime()->Unit(benchmark::kMillisecond);

// Splitting only: the first 64 MiB of lines are read once, then split again and again.
void BM_LineTextParser(benchmark::State& state) {
  if (!Usable(state, Utf8File())) return;
  std::vector<std::string> lines;
  size_t bytes = 0;
  {
    tabulon::TBlockTextReader reader;
    reader.Open(Utf8File());
    reader.SetEncodingName("UTF-8");
    while (reader.HasMoreLines() && bytes < (64u << 20)) {
      reader.ReadLine();
      lines.push_back(reader.CurrentLine());
      bytes += reader.CurrentLine().size() + 2;
    }
  }
  tabulon::TLineTextParser parser;
  size_t values = 0;
  for (auto _ : state) {
    values = 0;
    for (const std::string& line : lines) {
      parser.Parse(line);
      values += parser.ValueCount();
    }
    benchmark::DoNotOptimize(values);
  }
  state.counters["values/line"] = static_cast<double>(values) / static_cast<double>(lines.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_LineTextParser)->Unit(benchmark::kMillisecond);

// Resident memory while a large file is read line by line, beyond what the process
// held before (the kernel's peak is reset first, so earlier benchmarks do not count).
long StatusKiB(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

void BM_ReadLinesPeakRss(benchmark::State& state) {
  if (!Usable(state, BigFile())) return;
  double growth = 0;
  for (auto _ : state) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    long base = StatusKiB("VmRSS:");
    tabulon::TBlockTextReader reader;
    reader.Open(BigFile());
    reader.SetEncodingName("UTF-8");
    size_t chars = 0;
    while (reader.HasMoreLines()) {
      reader.ReadLine();
      chars += reader.CurrentLine().size();
    }
    benchmark::DoNotOptimize(chars);
    growth = static_cast<double>(StatusKiB("VmHWM:") - base) / 1024.0;
  }
  state.counters["peak_rss_growth_MiB"] = growth;
  SetBytes(state, BigFile());
}
BENCHMARK(BM_ReadLinesPeakRss)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
