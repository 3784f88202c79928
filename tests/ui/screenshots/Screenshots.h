// The screenshot program's registry. A window is added with one line in any .cpp
// of this folder (one file per window family keeps parallel work conflict-free):
//
//   TABULON_SCREENSHOT("main-window", [](TShotContext& ctx) { return std::make_unique<TMainForm>(); });
//
// The factory builds the window and fills it with realistic data (ctx.Work is a
// scratch folder, ctx.SalesCsv a sample file in it); the program shows it, lets it
// settle, and writes <name>.png at the window's own size, then <name>@1280x800.png
// and <name>@1920x1080.png with the window resized to those sizes.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "common/TestUtil.h"

namespace tabulon::shots {

struct TShotContext {
  tabulon::test::TTempDir& Work;
  std::string SalesCsv;  // a ";" separated UTF-8 file with a header, in Work
};

using TShotFactory = std::function<std::unique_ptr<QWidget>(TShotContext&)>;

struct TShotRegistrar {
  TShotRegistrar(const char* name, TShotFactory factory);
};

}  // namespace tabulon::shots

#define TABULON_SHOT_CAT2(a, b) a##b
#define TABULON_SHOT_CAT(a, b) TABULON_SHOT_CAT2(a, b)
#define TABULON_SCREENSHOT(name, ...) \
  static const tabulon::shots::TShotRegistrar TABULON_SHOT_CAT(shotRegistrar_, __LINE__)(name, __VA_ARGS__)
