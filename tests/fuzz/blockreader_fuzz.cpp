// TBlockTextReader over arbitrary file bytes in every encoding. The same file is
// read with whole-file blocks and streamed in tiny blocks: both must fail alike (a
// NUL inside the text) or deliver the same lines; a "UTF-8" line that is not valid
// UTF-8 is read in the ANSI code page alone. The lines are also checked against
// the platform's plain decoders and a plain split, and the
// vector UTF-8 validator and UTF-16 decoder against the plain ones.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "textsource/BlockTextReader.h"
#include "textsource/CharsetUtil.h"

namespace {

const char* const kEncodings[] = {"Auto Detect", "Ansi", "UTF-8", "Unicode", "Unicode Big Endian"};

struct TResult {
  bool failed = false;
  std::vector<std::string> lines;
};

TResult ReadAll(const std::string& file, const char* encoding, const tabulon::TBlockTextReaderLimits& limits) {
  TResult r;
  tabulon::TBlockTextReader reader(limits);
  reader.Open(file);
  reader.SetEncodingName(encoding);
  try {
    while (reader.HasMoreLines()) {
      reader.ReadLine();
      r.lines.push_back(reader.CurrentLine());
      if (r.lines.size() > 200000) __builtin_trap();  // more lines than bytes: a loop
    }
  } catch (const tabulon::ETextDecodeError&) {
    r.failed = true;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string file = "/tmp/fuzz_blockreader_" + std::to_string(::getpid()) + ".txt";
  const char* encoding = kEncodings[data[0] % std::size(kEncodings)];
  const size_t block = 1 + (data[0] >> 3) % 9;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // The vector decoders against the platform's plain ones.
  if (tabulon::IsStrictUtf8(bytes) != tabulon::IsValidUtf8(bytes)) __builtin_trap();
  for (bool be : {false, true}) {
    std::string wide;
    tabulon::Utf16ToUtf8Append(bytes, be, wide);
    if (wide != tabulon::Utf16ToUtf8(bytes, be)) __builtin_trap();
  }
  tabulon::WriteFileBytes(file, bytes);

  tabulon::TBlockTextReaderLimits whole;
  tabulon::TBlockTextReaderLimits tiny;
  tiny.BlockSize = block;
  tiny.MemoryCopyLimit = (data[0] & 4) ? 0 : whole.MemoryCopyLimit;
  TResult a = ReadAll(file, encoding, whole);
  TResult b = ReadAll(file, encoding, tiny);
  if (a.failed != b.failed) __builtin_trap();
  tabulon::TBlockTextReader probe;
  probe.Open(file);
  probe.SetEncodingName(encoding);
  const std::string resolved = probe.EncodingName();
  std::remove(file.c_str());
  const bool utf8 = resolved == "UTF-8";
  if (!a.failed && a.lines != b.lines) __builtin_trap();

  // The reference: the whole text decoded by the platform's plain functions, NUL
  // padding dropped (other NULs must fail), the mark dropped, split at CR LF, LF, CR;
  // UTF-8 that is not valid is decoded line by line.
  const bool wide = resolved == "Unicode" || resolved == "Unicode Big Endian";
  if (wide && bytes.size() % 2 != 0) return 0;
  const bool mixed = utf8 && !tabulon::IsValidUtf8(bytes);
  std::string text = wide ? tabulon::Utf16ToUtf8(bytes, resolved == "Unicode Big Endian")
                          : utf8 ? bytes : tabulon::AnsiCodePage().Decode(bytes);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    if (text.find_first_not_of('\0', nul) != std::string::npos) {
      if (!a.failed) __builtin_trap();
      return 0;
    }
    text.resize(nul);
  }
  if (a.failed) __builtin_trap();
  std::vector<std::string> expected;
  size_t p = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    p = 3;
    if (text.size() == 3) expected.emplace_back();
  }
  while (p < text.size()) {
    size_t q = text.find_first_of("\r\n", p);
    if (q == std::string::npos) q = text.size();
    expected.push_back(text.substr(p, q - p));
    if (q == text.size()) break;
    p = q + 1;
    if (text[q] == '\r' && p < text.size() && text[p] == '\n') ++p;
  }
  if (mixed)
    for (std::string& line : expected)
      if (!tabulon::IsValidUtf8(line)) line = tabulon::AnsiCodePage().Decode(line);
  if (a.lines != expected) __builtin_trap();
  return 0;
}
