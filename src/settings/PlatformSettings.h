// The settings file "config.ini" in the application data folder, and the
// platform settings read from it at start.
#pragma once

#include <string>

namespace tabulon {

// AppDataFolder("Tabulon") + "config.ini" (the folder is created, the file is not).
std::string ConfigIniFileName();

// Start-up action: the ANSI code page from "Platform"/"AnsiCodePage" (the
// environment variable TABULON_ANSI_CODEPAGE wins). A missing or unreadable file,
// or an unknown page, leaves the default; the reason goes to the debug log.
void LoadPlatformSettings();

}  // namespace tabulon
