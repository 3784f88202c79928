// Line counting by a raw byte scan: no decoding, so it runs at the speed of reading.
// The count is the record estimate readers give before they have read the file.
#pragma once

#include <cstdint>
#include <string>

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

// Makes a counter for the file, counts, frees it.
int64_t CountFileLines(const std::string& fileName);

}  // namespace tabulon
