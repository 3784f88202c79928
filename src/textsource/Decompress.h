// Compressed sources: gzip (concatenated members too), zstd (several frames too),
// xz and bzip2, told apart by their first bytes, never by the file's extension.
//
// Read this first. A compressed file, or standard input, is read through a
// TDecompressStream: a thread of its own reads the raw bytes, runs them through
// the format's library and hands the plain bytes over in chunks through a small
// bounded queue, so decompression runs beside the splitting, converting and
// writing of the rows instead of in front of them. The reader takes the bytes
// in order; it sees every good byte before a fault of the data (a bad check sum,
// a cut-off end, a later member that is no member) is raised, so every complete
// line before the fault is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace tabulon {

enum class TCompression { None, Gzip, Zstd, Xz, Bzip2 };

// How many leading bytes CompressionOf needs at most.
constexpr size_t kCompressionMagicBytes = 6;
// The format whose magic bytes `head` begins with, or None.
TCompression CompressionOf(std::string_view head);
// "gzip", "zstd", "xz", "bzip2" ("" for None).
const char* CompressionName(TCompression compression);
// The name without a compression suffix (".gz", ".gzip", ".zst", ".zstd",
// ".xz", ".bz2", ".bz", case ignored): "orders.csv.gz" gives "orders.csv".
std::string WithoutCompressionSuffix(const std::string& fileName);

// The name by which standard input is given as a source file.
inline constexpr std::string_view kStandardInputName = "-";
inline bool IsStandardInput(const std::string& fileName) { return fileName == kStandardInputName; }
// The source's name for messages: "standard input" for "-", else the name.
std::string SourceDisplayName(const std::string& fileName);

// Data of a compressed file or of standard input that cannot be read on: corrupt,
// or cut off. The message says what was wrong; the reader adds where. The rows
// before it are sound (a sample stops there quietly; the run imports them and
// then fails the item).
class EDecompressError : public EInOutError {
 public:
  explicit EDecompressError(const std::string& message) : EInOutError(message) {}
};

// One format's decoder, fed the raw bytes in order.
class TDecompressor {
 public:
  virtual ~TDecompressor() = default;
  // The decoder of a format; None gives one that copies the bytes as they are.
  static std::unique_ptr<TDecompressor> Create(TCompression compression);
  // Decodes from `in` (inLen bytes) into `out` (outCap bytes of room), moving
  // both on by what was taken and given. `inputEnded`: no byte follows `in`.
  // May take or give nothing when it needs more input (a member's first bytes).
  // Raises EDecompressError for data that is not of the format.
  virtual void Step(const char*& in, size_t& inLen, char*& out, size_t& outCap, bool inputEnded) = 0;
  // The bytes taken so far end exactly at the end of a whole stream (a member or
  // frame is not left open): false at the end of the input means a cut-off file.
  virtual bool AtStreamEnd() const = 0;
};

// A run of bytes read once from the start, in order: standard input, or a
// compressed file decoded on the way.
class TSequentialSource {
 public:
  virtual ~TSequentialSource() = default;
  // Reads up to `count` bytes and moves on; fewer only at the end (0 there).
  // The good bytes before a fault are delivered first; then the fault is raised
  // (EDecompressError for bad data, EInOutError when reading fails).
  virtual size_t Read(char* buffer, size_t count) = 0;
  // Back to the first byte. Raises EInOutError when the bytes cannot be had again
  // (standard input read past the part that is kept).
  virtual void Rewind() = 0;
  // Bytes delivered since the start (or the last Rewind).
  virtual int64_t Position() const = 0;
  // The raw bytes taken for what was delivered, and the raw size (-1 unknown):
  // the measure of progress.
  virtual int64_t RawPosition() const = 0;
  virtual int64_t RawSize() const = 0;
};

// A compressed regular file, decoded on its own thread. Raises EFOpenError when
// the file cannot be opened.
std::unique_ptr<TSequentialSource> OpenCompressedFile(const std::string& fileName, TCompression compression);

// Standard input (compressed or not, told by its first bytes). The process has
// one; each call answers a new reader of it, positioned at its first byte. Its
// first kStandardInputKept bytes (after decompression) are kept, so a source
// opened again for the run after a sample was read from it starts over; a
// reader that needs a byte the stream has already passed raises EInOutError.
constexpr size_t kStandardInputKept = 8u << 20;
std::unique_ptr<TSequentialSource> OpenStandardInput();
// Tests: the process's standard input is read from this descriptor instead, as
// if new (-1: the real one).
void SetStandardInputForTest(int fd);

// The compression of a file by its first bytes (None for standard input, a plain
// or an unreadable file).
TCompression FileCompression(const std::string& fileName);

// The first bytes (at most n) of a file as text is read from it: decompressed
// when the file is compressed, from the kept part for standard input.
std::string ReadHeadBytes(const std::string& fileName, size_t n);

}  // namespace tabulon
