// Byte sources the block reader pulls from: an open file or a whole-file copy in
// memory. Reads are bulk (a block at a time), so the virtual call stays out of
// every per-byte loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon {

// A readable, seekable run of bytes with a current position.
class TByteStream {
 public:
  virtual ~TByteStream() = default;
  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;
  // Moves the position; values outside 0..Size() are clamped.
  virtual void Seek(int64_t position) = 0;
  // Reads up to `count` bytes at the position and advances it; answers how many
  // were read (fewer only at the end). Raises EInOutError on a read failure.
  virtual size_t Read(char* buffer, size_t count) = 0;
};

// A regular file opened read-only. Other processes may read and write it meanwhile
// (this platform has no deny-write sharing); a file that shrinks while open simply
// ends early.
class TFileByteStream : public TByteStream {
 public:
  // Raises EFOpenError "Cannot open file \"name\". cause" when the file is missing,
  // unreadable, or not a regular file (a folder, a pipe, a device).
  explicit TFileByteStream(const std::string& fileName);
  ~TFileByteStream() override;
  TFileByteStream(const TFileByteStream&) = delete;
  TFileByteStream& operator=(const TFileByteStream&) = delete;

  const std::string& FileName() const { return fileName_; }
  // The file's last-write time when it was opened (nanoseconds since the epoch).
  int64_t LastWriteTime() const { return lastWrite_; }
  int64_t Size() const override { return size_; }
  int64_t Position() const override { return position_; }
  void Seek(int64_t position) override;
  size_t Read(char* buffer, size_t count) override;
  // Reads at an offset without moving the position.
  size_t ReadAt(int64_t offset, char* buffer, size_t count) const;
  // Reads the whole file from offset 0 (the position is left unchanged).
  std::string ReadAll() const;

 private:
  std::string fileName_;
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t lastWrite_ = 0;
  int64_t position_ = 0;
};

// Bytes held in memory (owned).
class TMemoryByteStream : public TByteStream {
 public:
  explicit TMemoryByteStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  int64_t Position() const override { return position_; }
  void Seek(int64_t position) override;
  size_t Read(char* buffer, size_t count) override;
  // Direct access, so the reader can cut lines without copying the bytes.
  std::string_view Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int64_t position_ = 0;
};

}  // namespace tabulon
