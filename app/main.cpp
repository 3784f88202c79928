// The tabulon executable: without arguments it opens the desktop window; with any
// argument it runs in command-line mode and never touches the window system.
//
// Built twice. `tabulon` is the command line alone: it starts in a few
// milliseconds because it loads no window-system libraries, and for the desktop
// it replaces itself with `tabulon-desktop` (the same program with the desktop),
// which is installed beside it or in the package's libexec folder.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Version.h"
#include "app/Startup.h"
#include "app/Tabulon.h"
#include "core/AppGlobals.h"
#include "platform/Errors.h"
#ifdef TABULON_WITH_UI
#include "ui/GuiRunner.h"
#endif

namespace {

const char* const kUsage =
    "Usage: tabulon                      open the desktop window\n"
    "       tabulon --open FILE          the same, with FILE (.ldr, .ldm or a text file) in its wizard\n"
    "       tabulon name=value ...       run from the command line\n"
    "       tabulon FILE.ldr [name=value ...]   the same as session=FILE.ldr\n"
    "       tabulon --help | --version\n"
    "\n"
    "Command-line arguments:\n"
    "  session=FILE          run a saved session (.ldr: one file, .ldm: a folder of files)\n"
    "  workspace=FILE        run every session listed in a workspace file\n"
    "  logfile=FILE          append the run's log to FILE\n"
    "  sql=FILE              run an SQL script against the target database\n"
    "  dest_sql=FILE         the same as sql\n"
    "  source_sql=FILE       run an SQL script against the source database\n"
    "  sqlite_database=FILE  the target SQLite database file\n"
    "  sqlite_password=TEXT  its password, for an encrypted file\n"
    "  sqlite_unicode=0|1    store texts as Unicode (default 1)\n"
    "  pg_host=, pg_port=, pg_database=, pg_user=, pg_schema=, pg_sslmode=, pg_appname=\n"
    "                        load into a PostgreSQL server instead (any pg_ argument);\n"
    "                        what is not given comes from PGHOST, PGUSER, ~/.pgpass ...\n"
    "  pg_uri=postgresql://USER@HOST:PORT/DATABASE   the same in one argument\n"
    "  pg_password=TEXT      the server password (better: PGPASSWORD or ~/.pgpass,\n"
    "                        which other users cannot see in the process list)\n"
    "  commit_count=N        rows per commit (default 1000; 0: one transaction)\n"
    "  foreign_keys=1        check foreign keys: rows that break one are rejected\n"
    "  resume=1              go on where the session's stopped import ended\n"
    "  resumable=0           write no checkpoints (resume=1 then has nothing to go on from)\n"
    "  quiet=1, -q           no summary at the end (errors are still printed)\n"
    "Without database arguments the session's [TargetDB] section is used.\n"
    "Scripts (sql=, dest_sql=, source_sql=) run before the session or workspace;\n"
    "when one fails, the session or workspace is not run.\n"
    "Errors and, at the end, a summary of every item go to standard error (and the\n"
    "log). Ctrl+C or SIGTERM stops the run, keeping the rows imported so far; a\n"
    "second Ctrl+C ends it at once.\n"
    "\n"
    "Exit status:\n"
    "  0    everything ran and succeeded\n"
    "  1    a session ran or was tried, but an item failed (also its source, before any\n"
    "       row) or rows were rejected (or a script failed)\n"
    "  2    nothing could start: bad arguments, logon failed, session file missing or invalid\n"
    "  130  stopped by SIGINT (Ctrl+C); 143 stopped by SIGTERM\n";

#ifdef TABULON_WITH_UI
// The launcher's path, so that scripts the desktop writes and the help it looks
// for name the installed command rather than the desktop executable.
void TakeLauncherPath() {
  if (const char* launcher = std::getenv("TABULON_LAUNCHER")) {
    tabulon::SetCommandLineProgram(launcher);
    ::unsetenv("TABULON_LAUNCHER");
  }
}
#else
// Replaces this process with the desktop executable; returns only when it cannot.
int ExecDesktop(char** argv) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "tabulon: cannot find the desktop: %s\n", ec.message().c_str());
    return 2;
  }
  const std::filesystem::path dir = self.parent_path();
  const std::filesystem::path candidates[] = {dir / "tabulon-desktop",
                                              (dir / TABULON_DESKTOP_FROM_BINDIR / "tabulon-desktop").lexically_normal()};
  ::setenv("TABULON_LAUNCHER", self.c_str(), 1);
  for (const auto& c : candidates) {
    if (::access(c.c_str(), X_OK) != 0) continue;
    ::execv(c.c_str(), argv);
    std::fprintf(stderr, "tabulon: cannot start the desktop %s: %s\n", c.c_str(), std::strerror(errno));
    return 2;
  }
  std::fprintf(stderr, "tabulon: the desktop is not installed (no %s); run 'tabulon --help' for the command line\n",
               candidates[1].c_str());
  return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // "--" ends the options: what follows is an argument, whatever it looks like.
  const auto optionsEnd = std::find(args.begin(), args.end(), "--");
  for (auto a = args.begin(); a != optionsEnd; ++a)
    if (*a == "--help" || *a == "-h" || *a == "-?") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  for (auto a = args.begin(); a != optionsEnd; ++a)
    if (*a == "--version") {
      std::printf("tabulon %s\n", tabulon::kTabulonVersion);
      return 0;
    }

  // "--open [FILE]" is the desktop, with the file (a session or a text file) in its
  // wizard: what the desktop entry runs for "open with".
  auto open = std::find(args.begin(), optionsEnd, "--open");
  if (open != optionsEnd) {
    if (open != args.begin() || args.size() > 2) {
      std::fputs("tabulon: --open takes one file and nothing else (see 'tabulon --help')\n", stderr);
      return 2;
    }
    std::string file = args.size() == 2 ? args[1] : std::string();
    std::error_code ec;
    if (!file.empty() && !std::filesystem::is_regular_file(file, ec)) {
      std::fprintf(stderr, "tabulon: cannot open '%s': %s\n", file.c_str(),
                   std::filesystem::exists(file, ec) ? "not a file" : "no such file");
      return 2;
    }
#ifdef TABULON_WITH_UI
    if (!file.empty()) tabulon::SetDesktopOpenFile(std::filesystem::absolute(file, ec).string());
#else
    return ExecDesktop(argv);
#endif
    args.clear();
  }
#ifdef TABULON_WITH_UI
  TakeLauncherPath();
#else
  if (args.empty()) return ExecDesktop(argv);
#endif

  tabulon::TApp::SetCommandLine(argv[0], std::move(args));
  try {
    tabulon::RunStartupActions();
#ifdef TABULON_WITH_UI
    tabulon::InstallDesktop();
#endif
    return tabulon::TTabulon::Instance().Run();
  } catch (const tabulon::EAbort&) {
    return 2;  // reported where it arose
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tabulon: %s\n", e.what());
    return 2;
  }
}
