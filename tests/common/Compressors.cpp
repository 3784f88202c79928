/*
 * Builds compressed test fixtures in memory in gzip, zstd, xz and bzip2 form, through zlib, zstd,
 * liblzma and libbzip2. Each encoder sizes its output buffer from the library's bound, compresses
 * the whole text in one call, trims the buffer to the bytes written and throws std::runtime_error
 * on failure. Compress picks an encoder by format name, and CompressInPieces joins several
 * separately compressed streams into one multi-stream result.
 */
#include "common/Compressors.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace tabulon::test {

std::string Gzip(std::string_view text) {
  z_stream s{};
  // Window bits of 16 + MAX_WBITS ask zlib for a gzip header and trailer instead of the zlib
  // wrapper; 6 is the compression level.
  if (deflateInit2(&s, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // The bound plus spare room lets the single Z_FINISH call complete, so Z_STREAM_END is expected
  // rather than a request for more output space.
  std::string out(deflateBound(&s, text.size()) + 32, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

std::string Zstd(std::string_view text) {
  // With a check sum of the content, as the zstd tool writes by default.
  std::string out(ZSTD_compressBound(text.size()), '\0');
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  size_t n = ZSTD_compress2(c, out.data(), out.size(), text.data(), text.size());
  ZSTD_freeCCtx(c);
  if (ZSTD_isError(n)) throw std::runtime_error("ZSTD_compress2");
  out.resize(n);
  return out;
}

std::string Xz(std::string_view text) {
  std::string out(lzma_stream_buffer_bound(text.size()), '\0');
  size_t pos = 0;
  // Preset 1: quick to make, and its blocks are as real as any.
  if (lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                              reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK)
    throw std::runtime_error("lzma_easy_buffer_encode");
  out.resize(pos);
  return out;
}

std::string Bzip2(std::string_view text) {
  unsigned len = static_cast<unsigned>(text.size() + text.size() / 100 + 600);
  std::string out(len, '\0');
  // Blocks of 100 kB: a small fixture already spans several.
  if (BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(text.data()), static_cast<unsigned>(text.size()), 1, 0,
                               0) != BZ_OK)
    throw std::runtime_error("BZ2_bzBuffToBuffCompress");
  out.resize(len);
  return out;
}

std::string Compress(std::string_view format, std::string_view text) {
  if (format == "gzip") return Gzip(text);
  if (format == "zstd") return Zstd(text);
  if (format == "xz") return Xz(text);
  if (format == "bzip2") return Bzip2(text);
  // Any other name, a misspelled one included, throws.
  throw std::runtime_error("unknown format");
}

std::string CompressInPieces(std::string_view format, std::string_view text, int pieces) {
  std::string out;
  // Rounds the piece size up so the pieces cover the whole text: 10 bytes in 3 pieces gives a step
  // of 4 and pieces of 4, 4 and 2 bytes; an empty text gives empty output.
  size_t step = (text.size() + static_cast<size_t>(pieces) - 1) / static_cast<size_t>(pieces);
  for (size_t at = 0; at < text.size(); at += step) out += Compress(format, text.substr(at, step));
  return out;
}

}  // namespace tabulon::test
