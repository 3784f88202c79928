// The text page on big files (generated: 1 GiB, and 90 MiB, just under the size
// the block reader once copied into memory whole): how long the window is busy when
// a file is chosen, when the settings change, and for the preview read alone.
// The line count runs on a worker thread and is not part of what the window
// waits for; its own time is reported as a counter.
//   build/bench_ui_source_page_bench [--benchmark_filter=...]
// Runs on the offscreen platform; the files go to /tmp and are removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "DesktopBenchMain.h"
#include "app/GranarySessionObjectFactory.h"
#include "app/Startup.h"
#include "session/ConvertSession.h"
#include "session/SessionManager.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/OpenTxtDlg.h"
#include "ui/PathEdit.h"
#include "ui/PreviewGrid.h"
#include "ui/TxtSourceUI.h"

namespace tabulon {
namespace {

std::string BigFile(int64_t mib) {
  static std::map<int64_t, std::string> made;
  if (made.count(mib)) return made[mib];
  std::string file = "/tmp/tabulon-bench-" + std::to_string(::getpid()) + "-" + std::to_string(mib) + ".csv";
  std::string block = "id;date;name;city;amount;comment\r\n";
  for (int i = 0; block.size() < (1 << 20); ++i)
    block += std::to_string(i) + ";2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) +
             ";Müller " + std::to_string(i % 97) + ";Zürich;" + std::to_string(i % 5000) + ",50;\"paid, thanks\"\r\n";
  std::ofstream out(file, std::ios::binary);
  out << "\xEF\xBB\xBF";
  for (int64_t i = 0; i < mib; ++i) out << block;
  made[mib] = file;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit([] {
      for (auto& [m, f] : made) std::remove(f.c_str());
    });
  }
  return file;
}

struct TPage {
  TPage() : ui(factory) {
    factory.BuildRegistries();
    session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
    package = ui.NewConvertUIPackage(session->ConvertTypeOptions());
    package->SourceArea().Bind(&page);
    config = std::make_unique<TConvertSessionViewConfiguration>(*session, *package, ui, &manager);
  }
  ~TPage() { config.reset(); }
  TTxtParseView& View() {
    auto& source = static_cast<T1ItemSourceSetController&>(config->SourceSetController()).SourceController();
    return *static_cast<TTxtParseView*>(source.SubControllers()[1]->View());
  }
  TGranarySessionObjectFactory factory;
  TConvertSessionUIFactory ui;
  TSessionManager manager{nullptr};
  std::unique_ptr<TConvertSession> session;
  std::unique_ptr<TConvertUIPackage> package;
  TOpenTxtDlg page;
  std::unique_ptr<TConvertSessionViewConfiguration> config;
};

void PreviewLines(benchmark::State& state) {
  std::string file = BigFile(state.range(0));
  for (auto _ : state) {
    TPreviewRead read = ReadPreviewLines(file, "Auto Detect", 100);
    benchmark::DoNotOptimize(read.Lines.size());
  }
}

// Choosing the file: the longest stretch the window is blocked (the event loop
// is not running while the call is in progress), then the wait for the count,
// then the analysis that follows it, blocking again.
void ChooseFile(benchmark::State& state) {
  std::string file = BigFile(state.range(0));
  double countMs = 0, afterCountMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<TPage>();
    // Files of any size go through the worker, as big files do.
    TTxtParseView::BackgroundCountSize = 1;
    state.ResumeTiming();
    page->page.findChild<TPathEdit*>("edtDataFile")->setText(QString::fromStdString(file));
    state.PauseTiming();
    QElapsedTimer wait;
    wait.start();
    while (page->View().Counting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    countMs = static_cast<double>(wait.elapsed());
    // The analysis ran inside the last processEvents; time it alone once more.
    QElapsedTimer again;
    again.start();
    page->View().Analyze();
    afterCountMs = static_cast<double>(again.elapsed());
    page.reset();
    state.ResumeTiming();
  }
  state.counters["count_wait_ms"] = countMs;
  state.counters["analysis_ms"] = afterCountMs;
}

// One change of the delimiter by the user: analysis, grid, source columns re-read.
void ChangeDelimiter(benchmark::State& state) {
  std::string file = BigFile(state.range(0));
  TPage page;
  page.page.findChild<TPathEdit*>("edtDataFile")->setText(QString::fromStdString(file));
  while (page.View().Counting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  auto* delimiter = page.page.findChild<QComboBox*>("cbbDelimiter");
  bool comma = true;
  for (auto _ : state) {
    delimiter->setCurrentText(comma ? "," : ";");
    comma = !comma;
  }
}

BENCHMARK(PreviewLines)->Arg(90)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChooseFile)->Arg(90)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ChangeDelimiter)->Arg(90)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tabulon

int main(int argc, char** argv) { return tabulon::RunDesktopBenchmarks(argc, argv); }
