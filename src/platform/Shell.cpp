#include "platform/Shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace tabulon {

namespace {
std::mutex openerLock;
std::string opener = "xdg-open";
}  // namespace

void SetShellOpener(const std::string& program) {
  std::lock_guard<std::mutex> guard(openerLock);
  opener = program;
}

bool ShellOpen(const std::string& target) {
  std::string program;
  {
    std::lock_guard<std::mutex> guard(openerLock);
    program = opener;
  }
  // A target starting with "-" would read as an option of the opener.
  std::string arg = (!target.empty() && target[0] == '-') ? "./" + target : target;
  std::vector<char*> argv{program.data(), arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Some openers wait for the program they start; reap in the background so
  // the caller (often the UI thread) never waits for it.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace tabulon
