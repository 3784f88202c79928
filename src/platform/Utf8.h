// UTF-8 helpers. Inside the program every text is UTF-8; where the system counts
// characters it counts Unicode code points and never splits a sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon {

// Number of code points in a well-formed UTF-8 text.
size_t Utf8Length(std::string_view text);

// Byte offset of code point index `index` (0-based); text.size() when past the end.
size_t Utf8Offset(std::string_view text, size_t index);

// The first `count` code points.
std::string Utf8Left(std::string_view text, size_t count);

// The last `count` code points.
std::string Utf8Right(std::string_view text, size_t count);

// Appends the UTF-8 form of one code point (invalid ones become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

// True when the whole text is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view text);

// Decodes the code point at `pos` and advances `pos`; U+FFFD for a bad byte.
char32_t NextCodePoint(std::string_view text, size_t& pos);

// ASCII-only case mapping: other bytes pass unchanged, so UTF-8 stays intact.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

// Case-insensitive equality and ordering for ASCII letters; other bytes compare exactly.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);

// Trims characters with code <= 32 (blanks and control characters) from both ends.
std::string Trim(std::string_view text);
// The same without a copy (the hot paths of reading values).
inline std::string_view TrimView(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= 32) ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(i, n - i);
}
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

}  // namespace tabulon

namespace tabulon {

// UTF-16 bytes (without their byte order mark) to UTF-8; an unpaired surrogate or
// an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
// UTF-8 to UTF-16 bytes, without a byte order mark.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);

}  // namespace tabulon
