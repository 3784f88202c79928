// Whether a desktop window can be opened here, asked before the window system is
// touched: its own start-up on a machine without a display aborts the process.
#pragma once

namespace tabulon {

// True when the platform the window system would use can start: an X display
// (DISPLAY) that accepts a connection (a display on another host is trusted), a
// Wayland socket, or a platform named by QT_QPA_PLATFORM that needs no display
// server (offscreen, vnc, ...).
bool DisplayAvailable();

}  // namespace tabulon
