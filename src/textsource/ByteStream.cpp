/*
 * Implements the two byte sources: a read-only regular file and an owned in-memory copy. The file
 * stream refuses anything but a regular file and records its size and last-write time at open.
 * Read never goes past that size and lowers it if the file turns out shorter. ReadAt uses
 * positioned reads, so it leaves the stream's position alone.
 */
#include "textsource/ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"

namespace tabulon {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Clamps to [0, hi], for example Clamp(-5, 100) is 0 and Clamp(150, 100) is 100.
int64_t Clamp(int64_t v, int64_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

}  // namespace

TFileByteStream::TFileByteStream(const std::string& fileName) : fileName_(fileName) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below.
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw EFOpenError("Cannot open file " + Quoted(fileName) + ". " + ErrnoText(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    // errno is saved first because close may overwrite it.
    int err = errno;
    ::close(fd_);
    throw EFOpenError("Cannot open file " + Quoted(fileName) + ". " + ErrnoText(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw EFOpenError("Cannot open file " + Quoted(fileName) + ". " +
                      (S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : std::string("Not a regular file")));
  }
  int flags = ::fcntl(fd_, F_GETFL);
  // Blocking reads are restored for the regular file; if F_GETFL fails the flags are left as they
  // are.
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = static_cast<int64_t>(st.st_size);
  // Nanoseconds since the epoch, for example 2 s and 5 ns give 2000000005.
  lastWrite_ = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

TFileByteStream::~TFileByteStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileByteStream::Seek(int64_t position) { position_ = Clamp(position, size_); }

size_t TFileByteStream::ReadAt(int64_t offset, char* buffer, size_t count) const {
  size_t done = 0;
  while (done < count) {
    // Each pread starts at offset + done, and the loop goes on because pread may return fewer
    // bytes than asked.
    ssize_t n = ::pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError("Cannot read file " + Quoted(fileName_) + ". " + ErrnoText(errno));
    }
    if (n == 0) break;  // the file ended early (it shrank since it was opened)
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t TFileByteStream::Read(char* buffer, size_t count) {
  // Never past the size taken at open: bytes appended later are not part of this read.
  int64_t left = size_ - position_;
  if (left <= 0) return 0;
  if (static_cast<int64_t>(count) > left) count = static_cast<size_t>(left);
  size_t n = ReadAt(position_, buffer, count);
  position_ += static_cast<int64_t>(n);
  // A short read means the file shrank, so the size is lowered to the position and every later
  // Read returns 0.
  if (n < count) size_ = position_;
  return n;
}

std::string TFileByteStream::ReadAll() const {
  std::string bytes;
  bytes.resize(static_cast<size_t>(size_));
  size_t n = ReadAt(0, bytes.data(), bytes.size());
  // Trims to the bytes actually read when the file shrank after open.
  bytes.resize(n);
  return bytes;
}

void TMemoryByteStream::Seek(int64_t position) { position_ = Clamp(position, Size()); }

size_t TMemoryByteStream::Read(char* buffer, size_t count) {
  // Seek clamps the position and Read never moves it past Size(), so this subtraction is never
  // negative.
  size_t left = static_cast<size_t>(Size() - position_);
  size_t n = std::min(count, left);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

}  // namespace tabulon
