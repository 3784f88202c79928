// The batch script's quoting: a session path and a log path of arbitrary bytes
// (no NUL, which no path holds) are written into the script, and /bin/sh runs it
// with a stand-in program that prints its arguments. Property: the program gets
// exactly the two arguments, each the parameter name, "=" and the full path,
// unchanged; nothing in a path can end a word, start a command or expand.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/LogonBatchOptions.h"
#include "platform/FileUtil.h"

namespace {

using namespace tabulon;

struct TPlace {
  std::string dir, program, script;
};

const TPlace& Place() {
  static const TPlace place = [] {
    char tmpl[] = "/tmp/tabulon-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    TPlace p;
    p.dir = tmpl;
    p.program = p.dir + "/args";
    p.script = p.dir + "/run.sh";
    WriteFileBytes(p.program, "#!/bin/sh\nprintf '%s\\0' \"$@\"\n", 0755);
    return p;
  }();
  return place;
}

std::string RunScript(const std::string& path) {
  std::string out;
  FILE* f = ::popen(("/bin/sh " + path + " 2>/dev/null").c_str(), "r");
  if (!f) std::abort();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  ::pclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string session, log;
  bool second = false;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      second = true;
      continue;
    }
    (second ? log : session) += static_cast<char>(data[i]);
  }
  const TPlace& p = Place();
  TLogonBatchOptions options;
  options.SetProgramPath(p.program);
  options.SessionFile = session;
  options.LogFile = log;
  WriteFileBytes(p.script, options.ScriptText(), 0755);
  std::string got = RunScript(p.script);
  std::string want = "session=" + ExpandFileName(session) + std::string(1, '\0') + "logfile=" + ExpandFileName(log) +
                     std::string(1, '\0');
  if (got != want) __builtin_trap();
  return 0;
}
