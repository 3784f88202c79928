// Encodings of source text files: the five encoding names, byte order marks, the
// guess for a file without a mark, and the bulk decoders the block reader runs over
// whole blocks (UTF-8 validation, UTF-16 to UTF-8) without a per-character call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textsource/ByteStream.h"

namespace tabulon {

// The encoding names, exactly as sessions, readers and the user interface spell them.
inline constexpr const char* kEncodingAutoDetect = "Auto Detect";
inline constexpr const char* kEncodingAnsi = "Ansi";
inline constexpr const char* kEncodingUtf8 = "UTF-8";
inline constexpr const char* kEncodingUnicode = "Unicode";
inline constexpr const char* kEncodingUnicodeBigEndian = "Unicode Big Endian";

// The five names in the order the choice lists offer them.
const std::vector<std::string>& EncodingNames();

// The byte order mark at the start of `head` (the first bytes of a file): EF BB BF,
// FE FF or FF FE; empty when there is none. A UTF-32 mark is not recognised.
std::string BomFromBytes(std::string_view head);

// The byte order mark of the file, or empty. Raises EFOpenError when the file
// cannot be opened.
std::string ReadFileBom(const std::string& fileName);

// "UTF-8", "Unicode", "Unicode Big Endian" for the three marks; "Ansi" otherwise.
std::string BomToEncodingName(std::string_view bom);

// Guess for a file without a mark, from its first four bytes b0..b3: b0 and b2 zero
// -> "Unicode Big Endian"; else b1 and b3 zero -> "Unicode"; else (and for files
// shorter than four bytes) "UTF-8". Raises EFOpenError when the file cannot be opened.
std::string GuessEncodingName(const std::string& fileName);

// The name of the file's mark when it has one, else GuessEncodingName.
std::string DetectFileEncoding(const std::string& fileName);

// Why a file cannot be text in the encoding it is read in, or "" when nothing
// shows that. `head` is the file's first bytes (1 MiB, or all of a smaller file),
// `declared` the name the user chose ("" or "Auto Detect" when none), `resolved`
// the name in force. Problems: a declared name that contradicts the byte order
// mark; "UTF-8" or "Ansi" for bytes with a NUL in every other byte; a UTF-16
// decoding that finds no line break in bytes that hold one.
std::string EncodingProblem(std::string_view head, const std::string& declared, const std::string& resolved);

// The byte at offset position - 1; the stream's position is left where it was.
// Answers 0 when there is no such byte (position <= 0 or past the end).
uint8_t ReadByteBefore(TByteStream& stream, int64_t position);

// ---- bulk decoders -------------------------------------------------------------

// True when every byte is below 0x80.
bool IsAscii(std::string_view bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// truncated sequence at the end.
bool IsStrictUtf8(std::string_view bytes);
// The same answer without vector instructions (machines without AVX2 use it).
bool IsStrictUtf8Portable(std::string_view bytes);

// Appends the UTF-8 form of UTF-16 bytes (no mark handling). An unpaired surrogate
// and an odd last byte become U+FFFD; nothing else is changed.
void Utf16ToUtf8Append(std::string_view bytes, bool bigEndian, std::string& out);
// The same into a caller's buffer of at least Utf16ToUtf8MaxSize(bytes.size())
// bytes; answers the number of bytes written.
size_t Utf16ToUtf8(std::string_view bytes, bool bigEndian, char* dest);
size_t Utf16ToUtf8MaxSize(size_t byteCount);
// The same without the vector shuffle (machines without SSSE3 use it).
size_t Utf16ToUtf8Portable(std::string_view bytes, bool bigEndian, char* dest);

}  // namespace tabulon
