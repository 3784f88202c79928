// Interrupt and terminate as a request to stop: the handler only records the
// signal, the run polls it and stops as the Stop button does. Each handler is
// reset when it fires, so a second signal of the same kind ends the process at
// once (the user pressing Ctrl+C again means it).
#pragma once

namespace tabulon {

// Installs the handlers for SIGINT and SIGTERM and forgets an earlier signal.
// SIGPIPE is ignored meanwhile: standard error may be a pipe whose reader has
// gone (`tabulon ... 2>&1 | head -1`), and a run must not die of a message; so is
// SIGXFSZ, so that a file-size limit fails the write instead of ending the process.
void InstallStopSignals();
// Puts the default actions back.
void RemoveStopSignals();
// The signal that asked to stop (SIGINT, SIGTERM), or 0.
int StopSignal();
// The exit status of a run stopped by that signal: 128 + its number.
int StopSignalExitCode(int signal);
// "SIGINT", "SIGTERM" or "signal N".
const char* StopSignalName(int signal);

}  // namespace tabulon
