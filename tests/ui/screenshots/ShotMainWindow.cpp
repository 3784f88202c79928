#include "screenshots/Screenshots.h"
#include "ui/MainForm.h"

TABULON_SCREENSHOT("main-window", [](tabulon::shots::TShotContext&) -> std::unique_ptr<QWidget> {
  return std::make_unique<tabulon::TMainForm>();
});
