// The start-up actions, run in this fixed order before the program body:
//   1. the logger registry, 2. the diagnostic memory log,
//   3. the settings read from config.ini, 4. the class registrations.
// They are plain functions called from main (and from test mains), not static
// initialisers, so nothing is dropped by the linker and the order is certain.
#pragma once

namespace tabulon {

void RunStartupActions();

}  // namespace tabulon
