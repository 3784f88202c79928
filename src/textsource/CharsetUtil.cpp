#include "textsource/CharsetUtil.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulon {

const std::vector<std::string>& EncodingNames() {
  static const std::vector<std::string> names{kEncodingAutoDetect, kEncodingAnsi, kEncodingUtf8, kEncodingUnicode,
                                              kEncodingUnicodeBigEndian};
  return names;
}

std::string BomFromBytes(std::string_view head) {
  if (head.size() < 2) return {};
  if (head.size() >= 3 && head.substr(0, 3) == "\xEF\xBB\xBF") return std::string(head.substr(0, 3));
  if (head.substr(0, 2) == "\xFE\xFF" || head.substr(0, 2) == "\xFF\xFE") return std::string(head.substr(0, 2));
  return {};
}

std::string ReadFileBom(const std::string& fileName) {
  TFileByteStream file(fileName);
  char head[3];
  size_t n = file.ReadAt(0, head, sizeof head);
  return BomFromBytes(std::string_view(head, n));
}

std::string BomToEncodingName(std::string_view bom) {
  if (bom == "\xEF\xBB\xBF") return kEncodingUtf8;
  if (bom == "\xFF\xFE") return kEncodingUnicode;
  if (bom == "\xFE\xFF") return kEncodingUnicodeBigEndian;
  return kEncodingAnsi;
}

std::string GuessEncodingName(const std::string& fileName) {
  TFileByteStream file(fileName);
  unsigned char b[4];
  if (file.ReadAt(0, reinterpret_cast<char*>(b), 4) < 4) return kEncodingUtf8;
  if (b[0] == 0 && b[2] == 0) return kEncodingUnicodeBigEndian;
  if (b[1] == 0 && b[3] == 0) return kEncodingUnicode;
  return kEncodingUtf8;
}

std::string DetectFileEncoding(const std::string& fileName) {
  std::string bom = ReadFileBom(fileName);
  if (!bom.empty()) return BomToEncodingName(bom);
  return GuessEncodingName(fileName);
}

uint8_t ReadByteBefore(TByteStream& stream, int64_t position) {
  if (position <= 0 || position > stream.Size()) return 0;
  int64_t saved = stream.Position();
  stream.Seek(position - 1);
  char c = 0;
  size_t n = stream.Read(&c, 1);
  stream.Seek(saved);
  return n == 1 ? static_cast<uint8_t>(c) : 0;
}

bool IsAscii(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) return false;
  }
#endif
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  return true;
}

bool IsStrictUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Runs of ASCII, 16 bytes at a time: most of a typical file.
    while (i + 16 <= n && !_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)))) i += 16;
    if (i >= n) break;
#endif
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c < 0xC2) return false;  // continuation byte or overlong two-byte lead
    if (c < 0xE0) {
      if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) return false;
      i += 2;
      continue;
    }
    if (c < 0xF0) {
      if (i + 2 >= n) return false;
      unsigned char c1 = s[i + 1];
      unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;  // no overlongs
      unsigned char hi = c == 0xED ? 0x9F : 0xBF;  // no surrogates
      if (c1 < lo || c1 > hi || (s[i + 2] & 0xC0) != 0x80) return false;
      i += 3;
      continue;
    }
    if (c < 0xF5) {
      if (i + 3 >= n) return false;
      unsigned char c1 = s[i + 1];
      unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
      unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
      if (c1 < lo || c1 > hi || (s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80) return false;
      i += 4;
      continue;
    }
    return false;
  }
  return true;
}

size_t Utf16ToUtf8MaxSize(size_t byteCount) {
  // 3 output bytes per 2 input bytes at worst (a BMP character above U+07FF, or
  // U+FFFD for a lone surrogate); a pair gives 4 bytes for 4; an odd byte 3.
  return (byteCount / 2) * 3 + 3;
}

void Utf16ToUtf8Append(std::string_view bytes, bool bigEndian, std::string& out) {
  const size_t start = out.size();
  out.resize(start + Utf16ToUtf8MaxSize(bytes.size()));
  out.resize(start + Utf16ToUtf8(bytes, bigEndian, out.data() + start));
}

size_t Utf16ToUtf8(std::string_view bytes, bool bigEndian, char* dest) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  auto* o = reinterpret_cast<unsigned char*>(dest);
  const int hiShift = bigEndian ? 8 : 0;
  const int loShift = bigEndian ? 0 : 8;
  auto unitAt = [&](size_t k) -> unsigned {
    return (static_cast<unsigned>(s[k]) << hiShift) | (static_cast<unsigned>(s[k + 1]) << loShift);
  };
  size_t i = 0;
  while (i + 1 < n) {
#if defined(__SSE2__)
    // Eight ASCII code units at a time become eight bytes.
    const __m128i mask = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      if (bigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), zero)) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      o += 8;
      i += 16;
    }
    if (i + 1 >= n) break;
#endif
    unsigned u = unitAt(i);
    i += 2;
    if (u < 0x80) {
      *o++ = static_cast<unsigned char>(u);
    } else if (u < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
      *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      unsigned cp = 0xFFFD;
      if (u <= 0xDBFF && i + 1 < n) {
        unsigned lo = unitAt(i);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      if (cp == 0xFFFD) {
        *o++ = 0xEF, *o++ = 0xBF, *o++ = 0xBD;
      } else {
        *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
        *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      }
    } else {
      *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
      *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
  }
  if (i < n) *o++ = 0xEF, *o++ = 0xBF, *o++ = 0xBD;  // odd last byte
  return static_cast<size_t>(reinterpret_cast<char*>(o) - dest);
}

}  // namespace tabulon
