// The desktop entry: what TGranary::RunGUI runs when the program starts without
// arguments.
#pragma once

namespace tabulon {

class TGranary;

// Initialises the window system with the process's arguments, titles the
// application "Tabulon", shows TMainForm and runs the message loop until it closes.
int RunDesktop(TGranary& app);

// Installs RunDesktop as the application's desktop entry.
void InstallDesktop();

}  // namespace tabulon
