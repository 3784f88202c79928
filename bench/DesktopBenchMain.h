// The main of a desktop benchmark: the offscreen platform, a scratch home (the
// program's start-up reads and writes per-user files; the real ones stay
// untouched, and the scratch folder goes at exit), the program's start-up actions,
// the window system, then the benchmarks.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Startup.h"

namespace tabulon {

// The scratch home, where a benchmark may keep its files.
inline std::string& Scratch() {
  static std::string dir;
  return dir;
}

inline int RunDesktopBenchmarks(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char home[] = "/tmp/tabulon-bench-home-XXXXXX";
  if (!::mkdtemp(home)) return 2;
  ::setenv("HOME", home, 1);
  ::setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
  Scratch() = home;
  std::atexit([] { std::filesystem::remove_all(Scratch()); });
  RunStartupActions();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tabulon
