/*
 * Provides the shared log-line writer, local-time stamps and the per-application data folder.
 */
#include "log/LogUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"

namespace tabulon {

std::string LogTimeStamp() {
  auto now = std::chrono::system_clock::now();
  // Only the millisecond remainder is kept, because to_time_t drops everything below one second.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  // Produces text such as "2024-03-07 09:05:02:045". The year field counts from 1900 and the month
  // field from 0.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

void WriteLogLine(const std::string& fileName, std::string_view text) {
  if (fileName.empty()) return;
  // Returning before the stamp is taken means a discarded line costs no clock read.
  WriteLogLine(fileName, LogTimeStamp(), text);
}

void WriteLogLine(const std::string& fileName, const std::string& stamp, std::string_view text) {
  if (fileName.empty()) return;
  // Every writer, whichever file it targets, takes this one mutex, so lines from different threads
  // never interleave.
  static std::mutex lock;
  std::string line = "[" + stamp + "] ";
  line += text;
  line += "\r\n";
  const std::string& bytes = line;  // UTF-8: every character survives, and terminals here read it
  std::lock_guard<std::mutex> guard(lock);
  // The file is opened for each line, with O_APPEND, so every write lands at the current end of
  // the file.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Cannot open file \"" + fileName + "\". " + ErrnoText(errno));
  const char* p = bytes.data();
  size_t left = bytes.size();
  // write may accept fewer bytes than asked, so the loop continues until the whole line is
  // written. A call interrupted by a signal is retried.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close, because close could overwrite it.
      int err = errno;
      ::close(fd);
      throw EInOutError("Cannot write file \"" + fileName + "\". " + ErrnoText(err));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string AppDataFolder(std::string_view name) {
  std::string folder = UserDataBaseFolder() + std::string(name);
  ForceDirectories(folder);  // raises "Cannot create \"folder\""
  return IncludeTrailingPathDelimiter(folder);
}

std::string ExceptionLogFile(std::string_view name) { return AppDataFolder(name) + "exception.log"; }

}  // namespace tabulon
