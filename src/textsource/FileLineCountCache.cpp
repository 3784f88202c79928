/*
 * Remembers a line count per file name together with the file's last write time and size, so an
 * unchanged file is answered without being scanned again. LineCount counts on a miss and stores
 * the result, CachedLineCount only looks, and Remember stores a count taken elsewhere. All three
 * share one process-wide map behind one mutex. A stamp whose last write time is zero never
 * matches, and Remember does not store one.
 */
#include "textsource/FileLineCountCache.h"

#include <mutex>
#include <unordered_map>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "textsource/TxtFileLineCounter.h"

namespace tabulon {

namespace {

// Equal only when both the write time and the size are equal.
struct TStamp {
  int64_t lastWrite = 0;
  uint64_t size = 0;
  bool operator==(const TStamp&) const = default;
};

struct TEntry {
  int64_t count = 0;
  TStamp stamp;
};

struct TCache {
  std::mutex lock;
  std::unordered_map<std::string, TEntry> entries;
};

// Lives to the end of the process; never trimmed.
TCache& Cache() {
  static TCache cache;
  return cache;
}

TStamp StampOf(const std::string& fileName) {
  TStamp s;
  try {
    s.lastWrite = FileLastWriteTime(fileName);
    s.size = FileSize(fileName);
  } catch (const EInOutError&) {
    // The zero stamp never hits, since every lookup also requires a non-zero write time.
    s = TStamp{};  // no stamp: a missing file never matches a remembered one
  }
  return s;
}

}  // namespace

int64_t TFileLineCountCache::LineCount(const std::string& fileName) {
  TCache& cache = Cache();
  const TStamp stamp = StampOf(fileName);
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    auto it = cache.entries.find(fileName);
    if (it != cache.entries.end() && it->second.stamp == stamp && stamp.lastWrite != 0) return it->second.count;
  }
  // Counted outside the lock: a long scan must not hold up other files.
  int64_t count = CountFileLines(fileName);
  // Two threads counting the same file both store, and the later store stands.
  std::lock_guard<std::mutex> guard(cache.lock);
  cache.entries[fileName] = TEntry{count, stamp};
  return count;
}

int64_t TFileLineCountCache::CachedLineCount(const std::string& fileName) {
  TCache& cache = Cache();
  const TStamp stamp = StampOf(fileName);
  std::lock_guard<std::mutex> guard(cache.lock);
  auto it = cache.entries.find(fileName);
  if (it != cache.entries.end() && it->second.stamp == stamp && stamp.lastWrite != 0) return it->second.count;
  return -1;
}

void TFileLineCountCache::Remember(const std::string& fileName, int64_t count, int64_t lastWrite, uint64_t size) {
  // Such an entry could never be matched by a lookup, so it is not stored.
  if (lastWrite == 0) return;
  TCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  cache.entries[fileName] = TEntry{count, TStamp{lastWrite, size}};
}

}  // namespace tabulon
