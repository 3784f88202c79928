#include "platform/StopSignals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace tabulon {

namespace {

volatile std::sig_atomic_t received = 0;

// Async-signal-safe by construction: one store to a sig_atomic_t.
extern "C" void OnStopSignal(int signal) { received = signal; }

void SetAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  received = 0;
  // SA_RESETHAND: the next signal of the kind meets the default action and ends
  // the process; SA_RESTART: file reads and writes go on undisturbed.
  for (int s : {SIGINT, SIGTERM}) SetAction(s, OnStopSignal, SA_RESETHAND | SA_RESTART);
  SetAction(SIGPIPE, SIG_IGN, 0);
  // Past a file-size limit (ulimit -f) the write fails with EFBIG, and the run
  // ends as on a full disk, rather than the process dying mid-write.
  SetAction(SIGXFSZ, SIG_IGN, 0);
}

void RemoveStopSignals() {
  for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ}) SetAction(s, SIG_DFL, 0);
}

int StopSignal() { return received; }

int StopSignalExitCode(int signal) { return 128 + signal; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal";
  }
}

}  // namespace tabulon
