#include "textsource/Decompress.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Utf8.h"
#include "textsource/ByteStream.h"

namespace tabulon {

namespace {

const unsigned char* U(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

bool StartsGzip(std::string_view b) { return b.size() >= 2 && U(b.data())[0] == 0x1F && U(b.data())[1] == 0x8B; }
bool StartsBzip2(std::string_view b) { return b.size() >= 4 && b.substr(0, 3) == "BZh" && b[3] >= '1' && b[3] <= '9'; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// ---- decoders -----------------------------------------------------------------

class TCopyDecompressor : public TDecompressor {
 public:
  void Step(const char*& in, size_t& inLen, char*& out, size_t& outCap, bool) override {
    size_t n = std::min(inLen, outCap);
    if (n > 0) std::memcpy(out, in, n);
    in += n;
    inLen -= n;
    out += n;
    outCap -= n;
  }
  bool AtStreamEnd() const override { return true; }
};

// zlib's gzip mode checks each member's CRC and length; a member ends, and the
// next must begin with the gzip magic bytes (what pigz and `cat a.gz b.gz` make).
class TGzipDecompressor : public TDecompressor {
 public:
  TGzipDecompressor() {
    if (inflateInit2(&s_, 16 + MAX_WBITS) != Z_OK) throw EDecompressError("gzip: out of memory");
  }
  ~TGzipDecompressor() override { inflateEnd(&s_); }
  void Step(const char*& in, size_t& inLen, char*& out, size_t& outCap, bool inputEnded) override {
    while (outCap > 0) {
      if (!inMember_) {
        if (inLen == 0 || (inLen < 2 && !inputEnded)) return;
        if (!StartsGzip(std::string_view(in, inLen)))
          throw EDecompressError("the bytes after gzip member " + std::to_string(members_) +
                                 " are no gzip member (wrong magic bytes)");
        inflateReset(&s_);
        inMember_ = true;
      }
      s_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
      s_.avail_in = static_cast<uInt>(std::min<size_t>(inLen, UINT_MAX));
      s_.next_out = reinterpret_cast<Bytef*>(out);
      s_.avail_out = static_cast<uInt>(std::min<size_t>(outCap, UINT_MAX));
      const uInt availIn = s_.avail_in, availOut = s_.avail_out;
      int rc = inflate(&s_, Z_NO_FLUSH);
      size_t took = availIn - s_.avail_in, gave = availOut - s_.avail_out;
      in += took;
      inLen -= took;
      out += gave;
      outCap -= gave;
      if (rc == Z_STREAM_END) {
        inMember_ = false;
        ++members_;
        continue;
      }
      if (rc == Z_OK && (took > 0 || gave > 0)) continue;
      if (rc == Z_OK || rc == Z_BUF_ERROR) return;  // needs more input or more room
      throw EDecompressError(std::string("gzip data is corrupt (") + (s_.msg ? s_.msg : "error " + std::to_string(rc)) +
                             ")");
    }
  }
  bool AtStreamEnd() const override { return !inMember_ && members_ > 0; }

 private:
  z_stream s_{};
  bool inMember_ = false;
  int64_t members_ = 0;
};

// libzstd reads frame after frame by itself (skippable frames too).
// A run opens its file several times before the import (samples, the preview);
// a context kept from the last decoder has its window already in memory, where a
// new one would fault in megabytes of pages again.
class TZstdContexts {
 public:
  static ZSTD_DCtx* Take() {
    std::lock_guard<std::mutex> g(m_);
    if (spare_.empty()) return ZSTD_createDCtx();
    ZSTD_DCtx* d = spare_.back().release();
    spare_.pop_back();
    return d;
  }
  static void Give(ZSTD_DCtx* d) {
    if (!d) return;
    TOwned owned(d);
    ZSTD_DCtx_reset(d, ZSTD_reset_session_and_parameters);
    std::lock_guard<std::mutex> g(m_);
    if (spare_.size() < 2) spare_.push_back(std::move(owned));
  }

 private:
  struct TFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
  };
  using TOwned = std::unique_ptr<ZSTD_DCtx, TFree>;
  static inline std::mutex m_;
  static inline std::vector<TOwned> spare_;  // freed at exit
};

class TZstdDecompressor : public TDecompressor {
 public:
  TZstdDecompressor() : d_(TZstdContexts::Take()) {
    if (!d_) throw EDecompressError("zstd: out of memory");
  }
  ~TZstdDecompressor() override { TZstdContexts::Give(d_); }
  void Step(const char*& in, size_t& inLen, char*& out, size_t& outCap, bool) override {
    while (outCap > 0) {
      // At most a block's worth of room per call: with room for a whole frame
      // libzstd decodes it in one pass and gives nothing of it when it fails,
      // where block by block it gives every block before the damage.
      ZSTD_inBuffer ib{in, inLen, 0};
      ZSTD_outBuffer ob{out, std::min<size_t>(outCap, ZSTD_BLOCKSIZE_MAX), 0};
      size_t r = ZSTD_decompressStream(d_, &ob, &ib);
      if (ZSTD_isError(r)) throw EDecompressError(std::string("zstd data is corrupt (") + ZSTD_getErrorName(r) + ")");
      in += ib.pos;
      inLen -= ib.pos;
      out += ob.pos;
      outCap -= ob.pos;
      // A call that moved nothing says nothing of the frame (with no input left
      // after a whole frame it answers the size of the next frame's header).
      if (ib.pos == 0 && ob.pos == 0) return;
      if (ib.pos > 0) started_ = true;
      hint_ = r;
    }
  }
  bool AtStreamEnd() const override { return started_ && hint_ == 0; }

 private:
  ZSTD_DCtx* d_;
  bool started_ = false;
  size_t hint_ = 1;
};

std::string LzmaText(lzma_ret r) {
  switch (r) {
    case LZMA_FORMAT_ERROR: return "not in the xz format";
    case LZMA_OPTIONS_ERROR: return "unsupported options";
    case LZMA_DATA_ERROR: return "data error";
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "memory limit reached";
    case LZMA_UNSUPPORTED_CHECK: return "unsupported integrity check";
    default: return "error " + std::to_string(static_cast<int>(r));
  }
}

// liblzma's concatenated mode reads stream after stream (and their padding).
class TXzDecompressor : public TDecompressor {
 public:
  TXzDecompressor() {
    lzma_ret r = lzma_stream_decoder(&s_, UINT64_MAX, LZMA_CONCATENATED);
    if (r != LZMA_OK) throw EDecompressError("xz: " + LzmaText(r));
  }
  ~TXzDecompressor() override { lzma_end(&s_); }
  void Step(const char*& in, size_t& inLen, char*& out, size_t& outCap, bool inputEnded) override {
    while (outCap > 0 && !ended_) {
      s_.next_in = U(in);
      s_.avail_in = inLen;
      s_.next_out = reinterpret_cast<uint8_t*>(out);
      s_.avail_out = outCap;
      lzma_ret r = lzma_code(&s_, inputEnded ? LZMA_FINISH : LZMA_RUN);
      size_t took = inLen - s_.avail_in, gave = outCap - s_.avail_out;
      in += took;
      inLen -= took;
      out += gave;
      outCap -= gave;
      if (r == LZMA_STREAM_END) {
        ended_ = true;
        return;
      }
      if (r == LZMA_OK && (took > 0 || gave > 0)) continue;
      if (r == LZMA_OK || r == LZMA_BUF_ERROR) return;
      throw EDecompressError("xz data is corrupt (" + LzmaText(r) + ")");
    }
  }
  bool AtStreamEnd() const override { return ended_; }

 private:
  lzma_stream s_ = LZMA_STREAM_INIT;
  bool ended_ = false;
};

// One bzip2 stream after another (what pbzip2 writes), each begun afresh.
class TBzip2Decompressor : public TDecompressor {
 public:
  ~TBzip2Decompressor() override {
    if (inMember_) BZ2_bzDecompressEnd(&s_);
  }
  void Step(const char*& in, size_t& inLen, char*& out, size_t& outCap, bool inputEnded) override {
    while (outCap > 0) {
      if (!inMember_) {
        if (inLen == 0 || (inLen < 4 && !inputEnded)) return;
        if (!StartsBzip2(std::string_view(in, inLen)))
          throw EDecompressError("the bytes after bzip2 stream " + std::to_string(members_) +
                                 " are no bzip2 stream (wrong magic bytes)");
        s_ = bz_stream{};
        if (BZ2_bzDecompressInit(&s_, 0, 0) != BZ_OK) throw EDecompressError("bzip2: out of memory");
        inMember_ = true;
      }
      s_.next_in = const_cast<char*>(in);
      s_.avail_in = static_cast<unsigned>(std::min<size_t>(inLen, UINT_MAX));
      s_.next_out = out;
      s_.avail_out = static_cast<unsigned>(std::min<size_t>(outCap, UINT_MAX));
      const unsigned availIn = s_.avail_in, availOut = s_.avail_out;
      int rc = BZ2_bzDecompress(&s_);
      size_t took = availIn - s_.avail_in, gave = availOut - s_.avail_out;
      in += took;
      inLen -= took;
      out += gave;
      outCap -= gave;
      if (rc == BZ_STREAM_END) {
        BZ2_bzDecompressEnd(&s_);
        inMember_ = false;
        ++members_;
        continue;
      }
      if (rc == BZ_OK && (took > 0 || gave > 0)) continue;
      if (rc == BZ_OK) return;
      throw EDecompressError("bzip2 data is corrupt (error " + std::to_string(rc) + ")");
    }
  }
  bool AtStreamEnd() const override { return !inMember_ && members_ > 0; }

 private:
  bz_stream s_{};
  bool inMember_ = false;
  int64_t members_ = 0;
};

// ---- the decoding thread --------------------------------------------------------

constexpr size_t kRawRead = 256 * 1024;    // raw bytes read at a time
constexpr size_t kChunk = 128 * 1024;      // plain bytes handed over at a time
constexpr size_t kQueuedChunks = 8;        // chunks waiting at most: the bound of the stage (1 MiB)

// Buffers of kChunk bytes or more, kept between the decoding stages of one run:
// a fresh one costs its zeroing and page faults, and a run opens its file
// several times. At most a queue's worth is kept.
class TChunkPool {
 public:
  static std::string Take(size_t size) {
    std::string b;
    {
      std::lock_guard<std::mutex> g(m_);
      if (!spare_.empty()) {
        b = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    b.resize(size);
    return b;
  }
  static void Give(std::string&& b) {
    if (b.capacity() < kChunk) return;
    std::lock_guard<std::mutex> g(m_);
    if (spare_.size() <= kQueuedChunks) spare_.push_back(std::move(b));
  }

 private:
  static inline std::mutex m_;
  static inline std::vector<std::string> spare_;
};

// Reads a descriptor (a file from its start, or a pipe), decodes it and queues the
// plain bytes. With `detect`, the format is taken from the first bytes.
class TDecodeThread {
 public:
  TDecodeThread(int fd, bool ownsFd, std::string name, TCompression compression, bool detect, int64_t rawSize)
      : fd_(fd), ownsFd_(ownsFd), name_(std::move(name)), compression_(compression), detect_(detect),
        rawSize_(rawSize) {
    struct stat st {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    thread_ = std::thread([this] { Run(); });
  }
  ~TDecodeThread() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
    if (ownsFd_) ::close(fd_);
    TChunkPool::Give(std::move(cur_));
    for (std::string& b : free_) TChunkPool::Give(std::move(b));
    for (TChunk& c : queue_) TChunkPool::Give(std::move(c.bytes));
  }
  TDecodeThread(const TDecodeThread&) = delete;
  TDecodeThread& operator=(const TDecodeThread&) = delete;

  // Up to `count` bytes; 0 at the end; raises the stage's fault once the bytes
  // before it are taken.
  size_t Read(char* buffer, size_t count) {
    if (curPos_ == cur_.size()) {
      std::unique_lock<std::mutex> g(m_);
      cv_.wait(g, [&] { return !queue_.empty() || finished_; });
      if (queue_.empty()) {
        if (!error_.empty()) {
          if (dataFault_) throw EDecompressError(error_);
          throw EInOutError(error_);
        }
        return 0;
      }
      // Every taken buffer is kept for the stage to fill again: a fresh one costs
      // its zeroing and page faults, and no more are alive than the queue holds.
      if (free_.size() <= kQueuedChunks && cur_.capacity() >= kChunk) free_.push_back(std::move(cur_));
      cur_ = std::move(queue_.front().bytes);
      rawPos_ = queue_.front().rawEnd;
      queue_.pop_front();
      ++taken_;
      curPos_ = 0;
      g.unlock();
      cv_.notify_all();
    }
    size_t n = std::min(count, cur_.size() - curPos_);
    std::memcpy(buffer, cur_.data() + curPos_, n);
    curPos_ += n;
    return n;
  }
  int64_t RawPosition() const { return rawPos_; }

 private:
  struct TChunk {
    std::string bytes;
    int64_t rawEnd;
  };

  bool Stopping() {
    std::lock_guard<std::mutex> g(m_);
    return stop_;
  }

  // Some bytes from the descriptor, 0 at its end; a pipe is waited for in short
  // steps so that a stop is noticed.
  size_t ReadRaw(char* buf, size_t n) {
    for (;;) {
      if (Stopping()) return 0;
      pollfd p{fd_, POLLIN, 0};
      int pr = ::poll(&p, 1, 100);
      if (pr < 0 && errno != EINTR) throw EInOutError("Cannot read " + name_ + ". " + ErrnoText(errno));
      if (pr <= 0) continue;
      ssize_t got = ::read(fd_, buf, n);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        throw EInOutError("Cannot read " + name_ + ". " + ErrnoText(errno));
      }
      return static_cast<size_t>(got);
    }
  }

  // Queues the plain bytes and gives `bytes` a buffer of kChunk again; false
  // when the reader has gone. The stage runs ahead by as many chunks as the
  // reader has taken (up to the bound): a reader that wants a few lines (a
  // sample, a preview) does not have megabytes decoded for it in vain, and an
  // import's reader soon finds the queue full instead of waiting at its start.
  bool Push(std::string& bytes, int64_t rawEnd) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return queue_.size() < std::min<size_t>(kQueuedChunks, 1 + taken_) || stop_; });
    if (stop_) return false;
    queue_.push_back(TChunk{std::move(bytes), rawEnd});
    bytes = std::string();
    const bool recycled = !free_.empty();
    if (recycled) {
      bytes = std::move(free_.back());
      free_.pop_back();
    }
    g.unlock();
    cv_.notify_all();
    if (recycled)
      bytes.resize(kChunk);
    else
      bytes = TChunkPool::Take(kChunk);
    return true;
  }

  void Finish(std::string error, bool dataFault) {
    std::lock_guard<std::mutex> g(m_);
    error_ = std::move(error);
    dataFault_ = dataFault;
    finished_ = true;
    cv_.notify_all();
  }

  void Run() {
    std::string fault;
    bool dataFault = false;
    try {
      Decode();
    } catch (const EDecompressError& e) {
      fault = e.what();
      dataFault = true;
    } catch (const std::exception& e) {
      fault = e.what();
    }
    Finish(std::move(fault), dataFault);
  }

  void Decode() {
    // Back to the pool however decoding ends.
    struct TBuffers {
      std::string in = TChunkPool::Take(kRawRead), out = TChunkPool::Take(kChunk);
      ~TBuffers() {
        TChunkPool::Give(std::move(in));
        TChunkPool::Give(std::move(out));
      }
    } buffers;
    std::string& in = buffers.in;
    size_t inPos = 0, inLen = 0;
    bool eof = false;
    int64_t raw = 0;
    if (detect_) {
      // The format from the first bytes; a short input is plain text.
      while (inLen < 10 && !eof) {
        size_t n = ReadRaw(in.data() + inLen, in.size() - inLen);
        if (n == 0) eof = true;
        inLen += n;
        if (Stopping()) return;
      }
      compression_ = CompressionOf(std::string_view(in.data(), inLen));
    }
    std::unique_ptr<TDecompressor> decoder = TDecompressor::Create(compression_);
    std::string& out = buffers.out;
    size_t outLen = 0;
    bool stalled = false;
    for (;;) {
      if (!eof && (inPos == inLen || stalled)) {
        if (inPos > 0) {
          std::memmove(in.data(), in.data() + inPos, inLen - inPos);
          inLen -= inPos;
          inPos = 0;
        }
        if (inLen == in.size()) in.resize(in.size() * 2);
        // Before waiting on the input, what is decoded goes to the reader.
        if (outLen > 0 && fd_ >= 0 && !regular_) {
          out.resize(outLen);
          if (!Push(out, raw)) return;
          outLen = 0;
        }
        size_t n = ReadRaw(in.data() + inLen, in.size() - inLen);
        if (Stopping()) return;
        if (n == 0) eof = true;
        inLen += n;
        stalled = false;
      }
      const char* p = in.data() + inPos;
      size_t left = inLen - inPos;
      char* o = out.data() + outLen;
      size_t room = kChunk - outLen;
      try {
        decoder->Step(p, left, o, room, eof);
      } catch (const EDecompressError&) {
        // What the decoder gave before the fault is the file's text too.
        size_t gave = (kChunk - outLen) - room;
        if (outLen + gave > 0) {
          out.resize(outLen + gave);
          Push(out, raw + static_cast<int64_t>((inLen - inPos) - left));
        }
        throw;
      }
      size_t took = (inLen - inPos) - left;
      size_t gave = (kChunk - outLen) - room;
      inPos += took;
      raw += static_cast<int64_t>(took);
      outLen += gave;
      const bool idle = took == 0 && gave == 0;
      if (outLen == kChunk || (eof && idle && outLen > 0)) {
        out.resize(outLen);
        if (!Push(out, raw)) return;
        outLen = 0;
        if (!idle) continue;
      }
      if (eof && idle) {
        if (!decoder->AtStreamEnd())
          throw EDecompressError(std::string("the ") + CompressionName(compression_) +
                                 " data ends too early: it is cut off");
        if (inPos < inLen)
          throw EDecompressError(std::string("the ") + CompressionName(compression_) +
                                 " data is followed by bytes that are not part of it");
        return;
      }
      stalled = idle;
    }
  }

  int fd_;
  bool regular_ = false;  // a regular file: no need to hand over before each read
  bool ownsFd_;
  std::string name_;
  TCompression compression_;
  bool detect_;
  int64_t rawSize_;

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<TChunk> queue_;
  bool stop_ = false;
  bool finished_ = false;
  std::string error_;
  bool dataFault_ = false;
  std::thread thread_;

  // The reader's side.
  std::string cur_;
  std::vector<std::string> free_;  // buffers the reader is done with (under m_)
  size_t taken_ = 0;               // chunks the reader took (under m_)
  size_t curPos_ = 0;
  int64_t rawPos_ = 0;
};

// ---- a compressed file ------------------------------------------------------------

class TCompressedFileSource : public TSequentialSource {
 public:
  TCompressedFileSource(const std::string& fileName, TCompression compression)
      : fileName_(fileName), compression_(compression) {
    TFileByteStream probe(fileName);  // the same checks and messages as a plain file
    rawSize_ = probe.Size();
    Start();
  }
  size_t Read(char* buffer, size_t count) override {
    size_t n = thread_->Read(buffer, count);
    position_ += static_cast<int64_t>(n);
    return n;
  }
  void Rewind() override {
    thread_.reset();
    Start();
  }
  int64_t Position() const override { return position_; }
  int64_t RawPosition() const override { return thread_->RawPosition(); }
  int64_t RawSize() const override { return rawSize_; }

 private:
  void Start() {
    int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError("Cannot open file " + Quoted(fileName_) + ". " + ErrnoText(errno));
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    position_ = 0;
    thread_ = std::make_unique<TDecodeThread>(fd, true, "file " + Quoted(fileName_), compression_, false, rawSize_);
  }
  std::string fileName_;
  TCompression compression_;
  int64_t rawSize_ = 0;
  int64_t position_ = 0;
  std::unique_ptr<TDecodeThread> thread_;
};

// ---- standard input ---------------------------------------------------------------

// The process's one standard input: decoded once, its head kept for readers that
// start over.
class TStandardInput {
 public:
  static TStandardInput& Instance() {
    static TStandardInput input;
    return input;
  }
  void Reset(int fd) {
    std::lock_guard<std::mutex> g(m_);
    thread_.reset();
    fd_ = fd;
    kept_.clear();
    consumed_ = 0;
  }
  size_t ReadAt(int64_t pos, char* buffer, size_t count, int64_t& rawPos) {
    std::lock_guard<std::mutex> g(m_);
    if (pos < static_cast<int64_t>(kept_.size())) {
      size_t n = std::min(count, kept_.size() - static_cast<size_t>(pos));
      std::memcpy(buffer, kept_.data() + pos, n);
      return n;
    }
    if (pos != consumed_)
      throw EInOutError("Standard input cannot be read again: its first " + std::to_string(kStandardInputKept) +
                        " bytes are kept, and this read needs byte " + std::to_string(pos));
    if (!thread_) thread_ = std::make_unique<TDecodeThread>(fd_, false, "standard input", TCompression::None, true, -1);
    size_t n = thread_->Read(buffer, count);
    if (kept_.size() < kStandardInputKept && static_cast<int64_t>(kept_.size()) == consumed_)
      kept_.append(buffer, std::min(n, kStandardInputKept - kept_.size()));
    consumed_ += static_cast<int64_t>(n);
    rawPos = thread_->RawPosition();
    return n;
  }

 private:
  std::mutex m_;
  int fd_ = 0;
  std::unique_ptr<TDecodeThread> thread_;
  std::string kept_;
  int64_t consumed_ = 0;
};

class TStandardInputSource : public TSequentialSource {
 public:
  size_t Read(char* buffer, size_t count) override {
    size_t n = TStandardInput::Instance().ReadAt(position_, buffer, count, rawPos_);
    position_ += static_cast<int64_t>(n);
    return n;
  }
  void Rewind() override { position_ = 0; }
  int64_t Position() const override { return position_; }
  int64_t RawPosition() const override { return rawPos_; }
  int64_t RawSize() const override { return -1; }

 private:
  int64_t position_ = 0;
  int64_t rawPos_ = 0;
};

}  // namespace

TCompression CompressionOf(std::string_view head) {
  const unsigned char* b = U(head.data());
  const size_t n = head.size();
  if (StartsGzip(head)) return TCompression::Gzip;
  if (n >= 4 && b[0] == 0x28 && b[1] == 0xB5 && b[2] == 0x2F && b[3] == 0xFD) return TCompression::Zstd;
  // A skippable frame (0x184D2A50..5F, little-endian) may open a zstd file.
  if (n >= 4 && (b[0] & 0xF0) == 0x50 && b[1] == 0x2A && b[2] == 0x4D && b[3] == 0x18) return TCompression::Zstd;
  if (n >= 6 && std::memcmp(b, "\xFD" "7zXZ\0", 6) == 0) return TCompression::Xz;
  // "BZh1".."BZh9" and then a block's or the end's magic: plain text may well
  // begin with "BZh" and a digit, not with all ten bytes.
  if (n >= 10 && StartsBzip2(head) &&
      (std::memcmp(b + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 || std::memcmp(b + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0))
    return TCompression::Bzip2;
  return TCompression::None;
}

const char* CompressionName(TCompression compression) {
  switch (compression) {
    case TCompression::Gzip: return "gzip";
    case TCompression::Zstd: return "zstd";
    case TCompression::Xz: return "xz";
    case TCompression::Bzip2: return "bzip2";
    case TCompression::None: break;
  }
  return "";
}

std::string WithoutCompressionSuffix(const std::string& fileName) {
  static const char* const suffixes[] = {".gz", ".gzip", ".zst", ".zstd", ".xz", ".bz2", ".bz"};
  size_t slash = fileName.find_last_of('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  for (const char* s : suffixes) {
    size_t len = std::strlen(s);
    if (fileName.size() - base > len &&
        AsciiLower(fileName.substr(fileName.size() - len)) == s)
      return fileName.substr(0, fileName.size() - len);
  }
  return fileName;
}

std::string SourceDisplayName(const std::string& fileName) {
  return IsStandardInput(fileName) ? std::string("standard input") : fileName;
}

std::unique_ptr<TDecompressor> TDecompressor::Create(TCompression compression) {
  switch (compression) {
    case TCompression::Gzip: return std::make_unique<TGzipDecompressor>();
    case TCompression::Zstd: return std::make_unique<TZstdDecompressor>();
    case TCompression::Xz: return std::make_unique<TXzDecompressor>();
    case TCompression::Bzip2: return std::make_unique<TBzip2Decompressor>();
    case TCompression::None: break;
  }
  return std::make_unique<TCopyDecompressor>();
}

std::unique_ptr<TSequentialSource> OpenCompressedFile(const std::string& fileName, TCompression compression) {
  return std::make_unique<TCompressedFileSource>(fileName, compression);
}

std::unique_ptr<TSequentialSource> OpenStandardInput() { return std::make_unique<TStandardInputSource>(); }

void SetStandardInputForTest(int fd) { TStandardInput::Instance().Reset(fd < 0 ? 0 : fd); }

TCompression FileCompression(const std::string& fileName) {
  if (IsStandardInput(fileName)) return TCompression::None;
  try {
    TFileByteStream file(fileName);
    char head[16];
    return CompressionOf(std::string_view(head, file.ReadAt(0, head, sizeof head)));
  } catch (const EInOutError&) {
    return TCompression::None;
  }
}

std::string ReadHeadBytes(const std::string& fileName, size_t n) {
  std::unique_ptr<TSequentialSource> source;
  if (IsStandardInput(fileName)) {
    source = OpenStandardInput();
  } else {
    TFileByteStream file(fileName);
    std::string head(16, '\0');
    head.resize(file.ReadAt(0, head.data(), head.size()));
    TCompression c = CompressionOf(head);
    if (c == TCompression::None) {
      std::string bytes(static_cast<size_t>(std::min<int64_t>(file.Size(), static_cast<int64_t>(n))), '\0');
      bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
      return bytes;
    }
    source = OpenCompressedFile(fileName, c);
  }
  std::string bytes(n, '\0');
  size_t got = 0;
  try {
    while (got < n) {
      size_t k = source->Read(bytes.data() + got, n - got);
      if (k == 0) break;
      got += k;
    }
  } catch (const EDecompressError&) {
    // The head is what could be decoded; the reading proper reports the fault.
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace tabulon
