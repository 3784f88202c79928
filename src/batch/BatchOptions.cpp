#include "batch/BatchOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/AppGlobals.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

bool IsPlainWord(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// name=value as one shell word. The documented form quotes only the value; a
// name that is not a plain word goes inside the quotes too.
std::string ShellArg(std::string_view name, std::string_view value) {
  if (IsPlainWord(name)) return std::string(name) + "=" + ShellQuote(value);
  return ShellQuote(std::string(name) + "=" + std::string(value));
}

// The program trims blanks and control characters off argument values, and a
// script holds one line per command, so such names would not reach the program
// as they were chosen. (Leading ones vanish inside the absolute path.)
bool IsUsableName(std::string_view path) {
  if (path.find_first_of("\r\n") != std::string_view::npos) return false;
  return static_cast<unsigned char>(path.back()) > 32;
}

// The file a name ends at, links followed where they exist, to tell whether two
// names are one file.
std::string SamePathKey(const std::string& path) {
  std::string full = ExpandFileName(path);
  if (char* real = ::realpath(full.c_str(), nullptr)) {
    std::string r(real);
    std::free(real);
    return r;
  }
  std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(full));
  if (char* real = ::realpath(folder.empty() ? "/" : folder.c_str(), nullptr)) {
    std::string r = JoinPath(real, ExtractFileName(full));
    std::free(real);
    return r;
  }
  return full;
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '$' || c == '`' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string RunningProgramPath() {
  if (!CommandLineProgram().empty() && FileExists(CommandLineProgram())) return CommandLineProgram();
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string path(buf, static_cast<size_t>(n));
    // A program replaced while it runs reads as "path (deleted)"; the new file
    // under the old name is what a script should start.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0 &&
        !FileExists(path))
      path.resize(path.size() - deleted.size());
    return path;
  }
  return AppProgramPath().empty() ? std::string() : ExpandFileName(AppProgramPath());
}

bool TBatchOptions::Validate() {
  ErrorMessage.clear();
  if (Trim(SessionFile).empty()) {
    ErrorMessage = "Please enter sessoin file name.";
    return false;
  }
  if (Trim(LogFile).empty()) {
    ErrorMessage = "Please enter log file name.";
    return false;
  }
  if (Trim(BatchFile).empty()) {
    ErrorMessage = "Please enter batch file name.";
    return false;
  }
  for (const std::string* name : {&SessionFile, &LogFile, &BatchFile}) {
    if (!IsUsableName(*name)) {
      ErrorMessage = "Invalid file name \"" + *name + "\".";
      return false;
    }
  }
  if (!FileExists(SessionFile)) {
    ErrorMessage = "Session file " + SessionFile + " not exists.";
    return false;
  }
  std::string session = SamePathKey(SessionFile), log = SamePathKey(LogFile), batch = SamePathKey(BatchFile);
  if (log == session) {
    ErrorMessage = "Log file can not be the session file.";
    return false;
  }
  if (batch == session || batch == log) {
    ErrorMessage = "Batch file can not be the session file or the log file.";
    return false;
  }
  return true;
}

std::string TBatchOptions::ProgramPath() const { return programPath_.empty() ? RunningProgramPath() : programPath_; }

std::string TBatchOptions::CommandLine() const {
  return ShellQuote(ProgramPath()) + "  " + ShellArg(ParamName, ExpandFileName(SessionFile)) + " " +
         ShellArg("logfile", ExpandFileName(LogFile));
}

std::string TBatchOptions::ScriptText() const { return "#!/bin/sh\n" + CommandLine() + "\n"; }

void TBatchOptions::WriteBatchFile() const {
  // Paths are kept as the file system's bytes (UTF-8), not re-encoded: a script
  // must name exactly the files that exist.
  WriteFileBytes(BatchFile, ScriptText(), 0755);
  struct stat st;
  if (::stat(BatchFile.c_str(), &st) != 0)
    throw EInOutError("Cannot write file \"" + BatchFile + "\". " + ErrnoText(errno));
  // Whoever may read the script may run it (an older file keeps its other bits).
  mode_t mode = st.st_mode & 07777;
  mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  if (::chmod(BatchFile.c_str(), mode) != 0)
    throw EInOutError("Cannot write file \"" + BatchFile + "\". " + ErrnoText(errno));
}

}  // namespace tabulon
