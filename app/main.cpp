// The tabulon executable: without arguments it opens the desktop window; with any
// argument it runs in command-line mode and never touches the window system.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Version.h"
#include "app/Startup.h"
#include "app/Tabulon.h"
#include "platform/Errors.h"
#ifdef TABULON_WITH_UI
#include "ui/GuiRunner.h"
#endif

namespace {

const char* const kUsage =
    "Usage: tabulon                      open the desktop window\n"
    "       tabulon name=value ...       run from the command line\n"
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
    "  commit_count=N        rows per commit (default 1000; 0: one transaction)\n"
    "Without database arguments the session's [TargetDB] section is used.\n"
    "\n"
    "Exit status: 0 everything ran and succeeded; 1 a session ran but an item failed\n"
    "or had rejected rows; 2 nothing could run (bad arguments, logon failed,\n"
    "session file missing or invalid).\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "-?")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("tabulon %s\n", tabulon::kTabulonVersion);
    return 0;
  }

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
