/*
 * Sets up the test run and helps tests use it. PrepareTestEnvironment makes a unique temporary
 * root and points HOME, the XDG folders and the locale beneath it. It must run first, because
 * TTempDir builds its numbered folders under that root and deletes them with RemoveTree.
 * RunProgram spawns a child process with a merged environment and stdin from /dev/null. It
 * collects stdout and stderr through pipes until a deadline, then reports the exit code or the
 * signal that ended the child.
 */
#include "common/TestUtil.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tabulon::test {

namespace {
// Atomic, so TTempDir objects made at the same time still get distinct numbers.
std::atomic<int> counter{0};
std::string root;
}  // namespace

const std::string& TestRoot() { return root; }

bool PrepareTestEnvironment() {
  char tmpl[] = "/tmp/tabulon-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl in place and creates the folder; a failure leaves root
  // empty.
  if (!::mkdtemp(tmpl)) return false;
  root = tmpl;
  ::setenv("HOME", (root + "/home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (root + "/home/Documents").c_str(), 1);
  ::unsetenv("TABULON_ANSI_CODEPAGE");
  ::setenv("LC_ALL", "C.UTF-8", 1);
  return true;
}

TTempDir::TTempDir() {
  // For example, pid 4242 and counter 0 give <root>/t4242_0.
  path_ = TestRoot() + "/t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  // Clears any leftover with the same name, so mkdir can succeed.
  RemoveTree(path_);
  if (::mkdir(path_.c_str(), 0700) != 0) throw std::runtime_error("cannot create " + path_);
}

TTempDir::~TTempDir() { RemoveTree(path_); }

std::string TTempDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TTempDir::Write(std::string_view name, std::string_view bytes) const {
  std::string p = File(name);
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state covers both a failed open and a failed write.
  if (!f) throw std::runtime_error("cannot write " + p);
  return p;
}

// Walks depth-first (FTW_DEPTH) so files go before their folder, and does not follow symlinks
// (FTW_PHYS). Each entry is made writable before remove so read-only entries also go.
void RemoveTree(const std::string& path) {
  ::nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) -> int {
        ::chmod(p, 0700);
        ::remove(p);
        // Returning 0 keeps the walk going even when a removal fails.
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string DataFile(std::string_view name) { return std::string(TABULON_TEST_DATA) + "/" + std::string(name); }

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, int timeoutSeconds) {
  std::vector<std::string> envs;
  // Overrides start from the whole current environment of this process.
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  for (const auto& kv : env) {
    std::string name = kv.substr(0, kv.find('='));
    // Drops every entry with the same name. For example, "LANG=" has name "LANG", size 5 = 4 + 1,
    // so LANG is removed and nothing is added back.
    std::erase_if(envs, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (kv.size() > name.size() + 1) envs.push_back(kv);
  }
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  // argv[0] is the program path itself. posix_spawn does no PATH search, so `program` must be a
  // path.
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes stdout and stderr into the pipes, closes the read ends, and reads stdin from
  // /dev/null so it cannot block waiting for input.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent has already closed its write ends; without that, reading would never reach end of
  // file. posix_spawn returns its error number rather than setting errno.
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
  TRunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    // The time left is computed again each pass, so poll never waits past the deadline.
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    // On timeout the child is killed and the loop ends; waitpid below still reaps it, giving
    // signal 9 with exitCode staying -1.
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    // A poll that times out or is interrupted loops back, and the next pass either kills the child
    // or polls again.
    if (::poll(fds, 2, left) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is accepted too, so a closed pipe is read once more, returns 0 and is counted as
      // finished.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  // Closes pipes still open when the loop was left by a timeout.
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string RowsWithReaderNotes(int count) {
  std::string text = "id,name,born\r\n";
  for (int i = 1; i <= count; ++i) {
    // Example for i = 1: "1951-02-11". Months run 01 to 09 and days 10 to 18.
    std::string born = std::to_string(1950 + i % 70) + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 9);
    // i % 501 is tested first, so a row divisible by both 501 and 703 comes out short.
    if (i % 501 == 0)
      text += std::to_string(i) + ",short\r\n";
    else if (i % 703 == 0)
      text += std::to_string(i) + ",name " + std::to_string(i) + "," + born + ",extra\r\n";
    else
      text += std::to_string(i) + ",name " + std::to_string(i) + "," + born + "\r\n";
  }
  return text;
}

}  // namespace tabulon::test
