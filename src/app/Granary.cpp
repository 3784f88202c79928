/*
 * Supplies this product's session registries, leaves it without a source database, and runs the
 * desktop interface through a runner the executable may install.
 */
#include "app/Granary.h"

#include <cstdio>

#include "app/GranarySessionObjectFactory.h"

namespace tabulon {

namespace {
TGranary::GuiRunner& Runner() {
  // A function-local static, so it exists on first use regardless of initialisation order.
  static TGranary::GuiRunner runner;
  return runner;
}
}  // namespace

void TGranary::SetGuiRunner(GuiRunner runner) { Runner() = std::move(runner); }

bool TGranary::HasGuiRunner() { return static_cast<bool>(Runner()); }

void TGranary::RunGUI() {
  // Without a runner, prints a notice and sets exit status 2.
  if (!Runner()) {
    std::fprintf(stderr, "tabulon: this build has no desktop interface; see tabulon --help\n");
    ExitCode = 2;
    return;
  }
  ExitCode = Runner()(*this);
}

std::unique_ptr<TConvertSessionObjectFactory> TGranary::CreateSessionObjectFactory() {
  return std::make_unique<TGranarySessionObjectFactory>();
}

void TGranary::SetSourceDBType() { sourceDBType_.clear(); }

}  // namespace tabulon
