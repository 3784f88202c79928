// The process-wide memory of line counts: a file opened again unchanged (by the
// parse page's trial read, the sampling step and the run) is not scanned again.
#pragma once

#include <cstdint>
#include <string>

namespace tabulon {

class TFileLineCountCache {
 public:
  // The remembered count when the file is unchanged since it was counted (same
  // last-write time to the nanosecond and same size), else a fresh count, which is
  // remembered. File names are compared exactly (this platform's names are
  // case-sensitive). Raises what CountFileLines raises. Safe to call from several
  // threads.
  static int64_t LineCount(const std::string& fileName);
  // The remembered count of the unchanged file, without counting; -1 when there is none.
  static int64_t CachedLineCount(const std::string& fileName);
  // Remembers a count taken by a reader on its way through the file; lastWrite
  // and size are the file's as the reader opened it, so a file changed since is
  // counted again.
  static void Remember(const std::string& fileName, int64_t count, int64_t lastWrite, uint64_t size);
};

}  // namespace tabulon
