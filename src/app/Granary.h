// TGranary: the text-to-SQLite product: no source database, this product's
// session registries, and the desktop main window.
#pragma once

#include <functional>

#include "app/DBConvertApp.h"

namespace tabulon {

class TGranary : public TDBConvertApp {
 public:
  // The desktop's entry: starts the window system, shows the main window titled
  // "Tabulon" and runs its message loop; answers the exit status. Installed by the
  // executable when it is built with the user interface.
  using GuiRunner = std::function<int(TGranary& app)>;
  static void SetGuiRunner(GuiRunner runner);
  static bool HasGuiRunner();

  void RunGUI() override;

 protected:
  TGranary() = default;
  std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() override;
  void SetSourceDBType() override;
};

}  // namespace tabulon
