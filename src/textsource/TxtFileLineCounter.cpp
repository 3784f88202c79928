#include "textsource/TxtFileLineCounter.h"

#include <algorithm>
#include <memory>

#include "platform/Errors.h"
#include "textsource/ByteStream.h"
#include "textsource/CharsetUtil.h"
#include "textsource/Decompress.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulon {

namespace {

// Read size of the scan. Small enough to stay in the processor's cache, which is
// what makes the scan fast; the count itself does not depend on the read size.
constexpr size_t kReadSize = 256 * 1024;

// Number of bytes equal to `b`.
size_t CountBytes(const unsigned char* p, size_t n, unsigned char b) {
  size_t total = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i target = _mm_set1_epi8(static_cast<char>(b));
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    // Per-byte counters, summed before any of them can pass 255.
    size_t stop = i + std::min<size_t>((n - i) & ~size_t{15}, 255 * 16);
    __m128i acc = zero;
    for (; i < stop; i += 16)
      acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), target));
    __m128i sum = _mm_sad_epu8(acc, zero);
    total += static_cast<size_t>(_mm_cvtsi128_si32(sum)) + static_cast<size_t>(_mm_extract_epi16(sum, 4));
  }
#endif
  for (; i < n; ++i) total += p[i] == b;
  return total;
}

// Number of two-byte units at even offsets equal to the bytes lo, hi (in that order).
size_t CountUnits(const unsigned char* p, size_t n, unsigned char first, unsigned char second) {
  size_t total = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i target = _mm_set1_epi16(static_cast<short>(first | (second << 8)));
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    size_t stop = i + std::min<size_t>((n - i) & ~size_t{15}, 255 * 16);
    __m128i acc = zero;  // 16-bit counters below 256: their high bytes stay zero
    for (; i < stop; i += 16)
      acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), target));
    __m128i sum = _mm_sad_epu8(acc, zero);
    total += static_cast<size_t>(_mm_cvtsi128_si32(sum)) + static_cast<size_t>(_mm_extract_epi16(sum, 4));
  }
#endif
  for (; i + 1 < n; i += 2) total += p[i] == first && p[i + 1] == second;
  return total;
}

}  // namespace

TLineFeedUnit LineFeedUnitOf(std::string_view head) {
  std::string bom = BomFromBytes(head);
  std::string name = !bom.empty() ? BomToEncodingName(bom) : std::string(kEncodingUtf8);
  if (bom.empty() && head.size() >= 4) {
    if (head[0] == 0 && head[2] == 0)
      name = kEncodingUnicodeBigEndian;
    else if (head[1] == 0 && head[3] == 0)
      name = kEncodingUnicode;
  }
  if (name == kEncodingUnicode) return TLineFeedUnit::Utf16LE;
  if (name == kEncodingUnicodeBigEndian) return TLineFeedUnit::Utf16BE;
  return TLineFeedUnit::Byte;
}

void TLineFeedTally::Add(const char* data, size_t n) {
  if (n == 0) return;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (unit_ == TLineFeedUnit::Byte) {
    feeds_ += static_cast<int64_t>(CountBytes(p, n, 0x0A));
  } else {
    const unsigned char first = unit_ == TLineFeedUnit::Utf16BE ? 0x00 : 0x0A;
    const unsigned char second = unit_ == TLineFeedUnit::Utf16BE ? 0x0A : 0x00;
    size_t i = 0;
    if (total_ & 1) {  // the second byte of a unit cut by the previous piece
      feeds_ += last2_[1] == first && p[0] == second;
      i = 1;
    }
    feeds_ += static_cast<int64_t>(CountUnits(p + i, n - i, first, second));
  }
  if (n >= 2) {
    last2_[0] = p[n - 2];
    last2_[1] = p[n - 1];
  } else {
    last2_[0] = last2_[1];
    last2_[1] = p[0];
  }
  total_ += static_cast<int64_t>(n);
}

int64_t TLineFeedTally::Lines() const {
  // The last line counts even without a line break at its end.
  int64_t count = feeds_;
  if (total_ == 0) return count;
  if (unit_ != TLineFeedUnit::Byte) {
    const unsigned char first = unit_ == TLineFeedUnit::Utf16BE ? 0x00 : 0x0A;
    const unsigned char second = unit_ == TLineFeedUnit::Utf16BE ? 0x0A : 0x00;
    if (total_ < 2 || last2_[0] != first || last2_[1] != second) ++count;
  } else if (last2_[1] != 0x0A) {
    bool nulAfterBreak = last2_[1] == 0x00 && (total_ == 1 || last2_[0] == 0x0A);
    if (!nulAfterBreak) ++count;
  }
  return count;
}

int64_t TTxtFileLineCounter::Count() const {
  // Standard input is read once, by the import; its count is not known before.
  if (IsStandardInput(fileName_)) return -1;
  const std::string encoding = DetectFileEncoding(fileName_);
  const TLineFeedUnit unit = encoding == kEncodingUnicode            ? TLineFeedUnit::Utf16LE
                             : encoding == kEncodingUnicodeBigEndian ? TLineFeedUnit::Utf16BE
                                                                     : TLineFeedUnit::Byte;
  std::unique_ptr<TFileByteStream> file;
  try {
    file = std::make_unique<TFileByteStream>(fileName_);
  } catch (const EFOpenError&) {
    return 0;
  }
  auto buffer = std::make_unique<char[]>(kReadSize);
  TLineFeedTally tally(unit);
  char head[16];
  size_t headLen = file->ReadAt(0, head, sizeof head);
  if (TCompression c = CompressionOf(std::string_view(head, headLen)); c != TCompression::None) {
    // The lines of the text, not of the compressed bytes. A fault ends the
    // count where it is; the reading proper reports it.
    file.reset();
    std::unique_ptr<TSequentialSource> source = OpenCompressedFile(fileName_, c);
    try {
      while (size_t n = source->Read(buffer.get(), kReadSize)) tally.Add(buffer.get(), n);
    } catch (const EInOutError&) {
    }
    return tally.Lines();
  }
  for (;;) {
    size_t n = file->Read(buffer.get(), kReadSize);
    if (n == 0) break;
    tally.Add(buffer.get(), n);
    if (n < kReadSize) break;
  }
  return tally.Lines();
}

int64_t CountFileLines(const std::string& fileName) {
  TTxtFileLineCounter counter(fileName);
  return counter.Count();
}

}  // namespace tabulon
