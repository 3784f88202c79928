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
};

}  // namespace tabulon
