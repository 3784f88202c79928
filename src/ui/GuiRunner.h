// The desktop entry: what TGranary::RunGUI runs when the program starts without
// arguments.
#pragma once

#include <string>

namespace tabulon {

class TGranary;

// Initialises the window system with the process's arguments, titles the
// application "Tabulon", shows TMainForm and runs the message loop until it closes.
int RunDesktop(TGranary& app);

// A file to open in its wizard once the desktop is up and logged on (the
// command line's "--open FILE"); empty opens the desktop as usual.
void SetDesktopOpenFile(const std::string& file);

// Installs RunDesktop as the application's desktop entry.
void InstallDesktop();

}  // namespace tabulon
