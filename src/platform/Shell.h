// The shell's "open" verb: hands a file, folder or URL to the desktop's default
// program (xdg-open). The target is passed as one argument, never through a shell.
#pragma once

#include <string>

namespace tabulon {

// Starts the opener and returns at once; answers false when it could not be started.
bool ShellOpen(const std::string& target);

// The opener program; tests point it elsewhere.
void SetShellOpener(const std::string& program);

}  // namespace tabulon
