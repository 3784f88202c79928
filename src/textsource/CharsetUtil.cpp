#include "textsource/CharsetUtil.h"

#include "textsource/Decompress.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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
  // The text's own first bytes: a compressed file's after decompression.
  return BomFromBytes(ReadHeadBytes(fileName, 3));
}

std::string BomToEncodingName(std::string_view bom) {
  if (bom == "\xEF\xBB\xBF") return kEncodingUtf8;
  if (bom == "\xFF\xFE") return kEncodingUnicode;
  if (bom == "\xFE\xFF") return kEncodingUnicodeBigEndian;
  return kEncodingAnsi;
}

std::string GuessEncodingName(const std::string& fileName) {
  const std::string head = ReadHeadBytes(fileName, 4);
  if (head.size() < 4) return kEncodingUtf8;
  const auto* b = reinterpret_cast<const unsigned char*>(head.data());
  if (b[0] == 0 && b[2] == 0) return kEncodingUnicodeBigEndian;
  if (b[1] == 0 && b[3] == 0) return kEncodingUnicode;
  return kEncodingUtf8;
}

std::string DetectFileEncoding(const std::string& fileName) {
  std::string bom = ReadFileBom(fileName);
  if (!bom.empty()) return BomToEncodingName(bom);
  return GuessEncodingName(fileName);
}

std::string EncodingProblem(std::string_view head, const std::string& declared, const std::string& resolved) {
  auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
  const std::string bom = BomFromBytes(head);
  if (!bom.empty() && !declared.empty() && declared != kEncodingAutoDetect) {
    std::string byMark = BomToEncodingName(bom);
    std::string named = (declared == kEncodingUtf8 || declared == kEncodingUnicode || declared == kEncodingUnicodeBigEndian)
                            ? declared
                            : std::string(kEncodingAnsi);
    if (named != byMark)
      return "it starts with the byte order mark of " + quoted(byMark) + ", but its encoding is set to " +
             quoted(declared);
  }
  std::string_view text = head.substr(bom.size());
  const bool wide = resolved == kEncodingUnicode || resolved == kEncodingUnicodeBigEndian;
  if (!wide) {
    // UTF-16 text of Latin letters: a zero byte in every other place. NUL
    // padding at the end of a file is no text.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == 0) --end;
    text = text.substr(0, end);
    size_t pairs = text.size() / 2, even = 0, odd = 0;
    for (size_t k = 0; k + 1 < text.size(); k += 2) {
      even += text[k] == 0;
      odd += text[k + 1] == 0;
    }
    if (pairs >= 2 && (even * 10 >= pairs * 9 || odd * 10 >= pairs * 9))
      return "it holds a NUL in every other byte, as UTF-16 text does (\"Unicode\" or \"Unicode Big Endian\"), "
             "but its encoding is " + quoted(resolved);
    return {};
  }
  if (text.find_first_of("\r\n") == std::string_view::npos) return {};
  const size_t hi = resolved == kEncodingUnicode ? 1 : 0;
  for (size_t k = 0; k + 1 < text.size(); k += 2)
    if (text[k + hi] == 0 && (text[k + 1 - hi] == '\n' || text[k + 1 - hi] == '\r')) return {};
  return "read as " + quoted(resolved) + ", its first " + std::to_string(text.size()) +
         " bytes hold no line break, although they hold line-break bytes: the encoding does not fit the file";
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

bool IsStrictUtf8Portable(std::string_view bytes) {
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

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Whole-vector validation, 32 bytes at a time, after the table-lookup method
// published by Keiser and Lemire ("Validating UTF-8 in less than one instruction
// per byte", 2021). Each byte is classified by three 16-entry tables: the high and
// low nibble of the byte before it and the high nibble of the byte itself; the
// three classes AND to a non-zero error bit for every invalid pair of bytes. A
// byte that must be the 2nd or 3rd continuation of a longer sequence is checked
// against the lead two or three bytes back. A sequence cut off at the end of a
// block is judged with the next block's bytes; the last block is padded with zeros
// (or is all zeros), so one cut off at the end of the text shows as "too short".
namespace utf8v {
constexpr uint8_t kTooShort = 1 << 0;     // lead byte not followed by a continuation
constexpr uint8_t kTooLong = 1 << 1;      // ASCII followed by a continuation
constexpr uint8_t kOverlong3 = 1 << 2;    // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;     // F4 90..BF, F5..FF with a continuation
constexpr uint8_t kSurrogate = 1 << 4;    // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;    // C0, C1
constexpr uint8_t kTooLarge1000 = 1 << 6; // F5..FF 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;    // F0 80..8F
constexpr uint8_t kTwoConts = 1 << 7;     // a continuation after a continuation
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
}  // namespace utf8v

struct TUtf8Check {
  __m256i error;
  __m256i prev;
};

__attribute__((target("avx2"))) inline __m256i Table16(char v0, char v1, char v2, char v3, char v4, char v5,
                                                       char v6, char v7, char v8, char v9, char v10, char v11,
                                                       char v12, char v13, char v14, char v15) {
  // The same 16 entries in both 128-bit lanes: the byte shuffle looks up per lane.
  return _mm256_setr_epi8(v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v0, v1, v2, v3, v4,
                          v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15);
}

__attribute__((target("avx2"))) inline void Utf8CheckStep(TUtf8Check& st, __m256i in) {
  using namespace utf8v;
  // No shortcut for all-ASCII blocks: in mixed text it mispredicts more than the
  // whole check costs.
  const __m256i zero = _mm256_setzero_si256();
  const char l = kTooLong, c = static_cast<char>(kTwoConts);
  const __m256i byte1High = Table16(l, l, l, l, l, l, l, l,                                    // 0___
                                    c, c, c, c,                                                // 10__
                                    kTooShort | kOverlong2,                                    // 1100
                                    kTooShort,                                                 // 1101
                                    kTooShort | kOverlong3 | kSurrogate,                       // 1110
                                    static_cast<char>(kTooShort | kTooLarge | kTooLarge1000 | kOverlong4));
  const char c0 = static_cast<char>(kCarry | kOverlong3 | kOverlong2 | kOverlong4);
  const char c1 = static_cast<char>(kCarry | kOverlong2);
  const char c2 = static_cast<char>(kCarry);
  const char c4 = static_cast<char>(kCarry | kTooLarge);
  const char c5 = static_cast<char>(kCarry | kTooLarge | kTooLarge1000);
  const char cD = static_cast<char>(kCarry | kTooLarge | kTooLarge1000 | kSurrogate);
  const __m256i byte1Low = Table16(c0, c1, c2, c2, c4, c5, c5, c5, c5, c5, c5, c5, c5, cD, c5, c5);
  const char t8 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4);
  const char t9 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge);
  const char tA = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge);
  const char ts = static_cast<char>(kTooShort);
  const __m256i byte2High = Table16(ts, ts, ts, ts, ts, ts, ts, ts, t8, t9, tA, tA, ts, ts, ts, ts);
  const __m256i nibble = _mm256_set1_epi8(0x0F);

  // The bytes one, two and three places back, across the 128-bit lanes.
  const __m256i back = _mm256_permute2x128_si256(st.prev, in, 0x21);
  const __m256i prev1 = _mm256_alignr_epi8(in, back, 15);
  const __m256i prev2 = _mm256_alignr_epi8(in, back, 14);
  const __m256i prev3 = _mm256_alignr_epi8(in, back, 13);
  __m256i b1h = _mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
  __m256i b1l = _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble));
  __m256i b2h = _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble));
  __m256i special = _mm256_and_si256(_mm256_and_si256(b1h, b1l), b2h);
  __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 1)));
  __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 1)));
  __m256i must23 = _mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), zero);
  __m256i must23x80 = _mm256_and_si256(must23, _mm256_set1_epi8(static_cast<char>(0x80)));
  st.error = _mm256_or_si256(st.error, _mm256_xor_si256(must23x80, special));
  st.prev = in;
}

__attribute__((target("avx2"))) bool IsStrictUtf8Avx2(const unsigned char* s, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  TUtf8Check st{zero, zero};
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    Utf8CheckStep(st, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
    if ((i & 0xFFF) == 0 && !_mm256_testz_si256(st.error, st.error)) return false;
  }
  alignas(32) unsigned char tail[32] = {};
  if (n > i) std::memcpy(tail, s + i, n - i);
  Utf8CheckStep(st, _mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
  return _mm256_testz_si256(st.error, st.error);
}
#endif

}  // namespace

bool IsStrictUtf8(std::string_view bytes) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return IsStrictUtf8Avx2(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
#endif
  return IsStrictUtf8Portable(bytes);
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

namespace {

// Decodes the code unit at s + i (with its low surrogate when it starts a pair)
// into o; answers the offset after what it consumed.
inline size_t DecodeUnit(const unsigned char* s, size_t n, size_t i, bool bigEndian, unsigned char*& o) {
  auto unitAt = [&](size_t k) -> unsigned {
    return bigEndian ? (static_cast<unsigned>(s[k]) << 8) | s[k + 1] : (static_cast<unsigned>(s[k + 1]) << 8) | s[k];
  };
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
  return i;
}

#if defined(__x86_64__) || defined(__i386__)
// For eight code units below U+0800, of which those in bit mask m are ASCII: the
// byte shuffle that keeps one byte of an ASCII unit and both bytes (lead,
// continuation) of the others, and the number of bytes that gives.
struct TCompactTable {
  alignas(16) unsigned char shuffle[256][16];
  unsigned char length[256];
  TCompactTable() {
    for (int m = 0; m < 256; ++m) {
      int k = 0;
      for (int unit = 0; unit < 8; ++unit) {
        shuffle[m][k++] = static_cast<unsigned char>(2 * unit);
        if (!(m & (1 << unit))) shuffle[m][k++] = static_cast<unsigned char>(2 * unit + 1);
      }
      length[m] = static_cast<unsigned char>(k);
      while (k < 16) shuffle[m][k++] = 0x80;
    }
  }
};

// Eight units at a time: all ASCII -> eight bytes; all below U+0800 -> one or two
// bytes each, built in the vector and compacted by one shuffle; anything else
// (three-byte characters, surrogates) goes through DecodeUnit.
__attribute__((target("ssse3"))) size_t Utf16ToUtf8Ssse3(const unsigned char* s, size_t n, bool bigEndian,
                                                          unsigned char* dest) {
  static const TCompactTable table;
  unsigned char* o = dest;
  const __m128i zero = _mm_setzero_si128();
  const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i beyondTwo = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i leadBits = _mm_set1_epi16(0xC0);
  const __m128i low6 = _mm_set1_epi16(0x3F);
  const __m128i contBits = _mm_set1_epi16(0x80);
  size_t i = 0;
  while (i + 16 <= n) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (bigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, notAscii), zero);
    unsigned asciiMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero))) & 0xFF;
    if (asciiMask == 0xFF) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      o += 8;
      i += 16;
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, beyondTwo), zero)) != 0xFFFF) {
      const size_t groupEnd = i + 16;
      while (i < groupEnd) i = DecodeUnit(s, n, i, bigEndian, o);
      continue;
    }
    __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), leadBits);
    __m128i cont = _mm_or_si128(_mm_and_si128(v, low6), contBits);
    __m128i two = _mm_or_si128(lead, _mm_slli_epi16(cont, 8));
    __m128i both = _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, two));
    __m128i packed =
        _mm_shuffle_epi8(both, _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[asciiMask])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
    o += table.length[asciiMask];
    i += 16;
  }
  while (i + 1 < n) i = DecodeUnit(s, n, i, bigEndian, o);
  if (i < n) *o++ = 0xEF, *o++ = 0xBF, *o++ = 0xBD;  // odd last byte
  return static_cast<size_t>(o - dest);
}
#endif

}  // namespace

size_t Utf16ToUtf8Portable(std::string_view bytes, bool bigEndian, char* dest) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  auto* o = reinterpret_cast<unsigned char*>(dest);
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
    i = DecodeUnit(s, n, i, bigEndian, o);
  }
  if (i < n) *o++ = 0xEF, *o++ = 0xBF, *o++ = 0xBD;  // odd last byte
  return static_cast<size_t>(reinterpret_cast<char*>(o) - dest);
}

size_t Utf16ToUtf8(std::string_view bytes, bool bigEndian, char* dest) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3)
    return Utf16ToUtf8Ssse3(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), bigEndian,
                            reinterpret_cast<unsigned char*>(dest));
#endif
  return Utf16ToUtf8Portable(bytes, bigEndian, dest);
}

}  // namespace tabulon
