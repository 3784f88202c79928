// Line counting by a raw byte scan: no decoding, so it runs at the speed of reading.
// The count is the record estimate readers give before they have read the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon {

// Counts the lines of one file.
class TTxtFileLineCounter {
 public:
  // Bytes read per step (64 MiB). The count does not depend on it.
  static constexpr int64_t kChunkSize = 67108864;

  explicit TTxtFileLineCounter(std::string fileName) : fileName_(std::move(fileName)) {}

  // Finds the encoding with DetectFileEncoding, then counts line feeds: 0A 00 units
  // for "Unicode", 00 0A units for "Unicode Big Endian" (units at even offsets),
  // single 0A bytes otherwise. A last line without a line break counts; a trailing
  // line break adds no empty line; NULs after a final line feed are no line.
  // Raises EFOpenError when the file cannot be opened for the encoding check; a file
  // that cannot be opened for the scan after that counts 0.
  int64_t Count() const;

  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// How line feeds are counted: by the encoding DetectFileEncoding gives the file.
enum class TLineFeedUnit { Byte, Utf16LE, Utf16BE };

// The unit for a file that starts with `head` (its first 4 bytes, or all of a
// shorter file): the same answer DetectFileEncoding gives.
TLineFeedUnit LineFeedUnitOf(std::string_view head);

// The line count of a file fed in order, piece by piece, in pieces of any size:
// the same count TTxtFileLineCounter gives, so a reader that goes through the
// whole file anyway counts its lines on the way instead of a scan of its own.
class TLineFeedTally {
 public:
  explicit TLineFeedTally(TLineFeedUnit unit = TLineFeedUnit::Byte) : unit_(unit) {}
  void Add(const char* p, size_t n);
  // Bytes fed so far.
  int64_t Bytes() const { return total_; }
  // Line feeds seen so far.
  int64_t Feeds() const { return feeds_; }
  // The line count when the bytes fed are the whole file.
  int64_t Lines() const;

 private:
  TLineFeedUnit unit_;
  int64_t feeds_ = 0;
  int64_t total_ = 0;
  unsigned char last2_[2] = {0, 0};
};

// Makes a counter for the file, counts, frees it.
int64_t CountFileLines(const std::string& fileName);

}  // namespace tabulon
