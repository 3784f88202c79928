// Compressed sources: any bytes, read as a file through TBlockTextReader (which
// decodes gzip, zstd, xz and bzip2 on a thread of its own, in chunks, into a
// sliding window), must give either the same lines as the plain reader over the
// bytes the format's decoder gives for the whole input at once, or a clean
// failure (an EError) after a prefix of those lines. Never a crash, a hang, a
// line the data does not hold, or success over data the decoder refuses.
// The first input byte picks the reader's block size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "textsource/BlockTextReader.h"
#include "textsource/Decompress.h"

namespace {

struct TResult {
  bool failed = false;
  std::vector<std::string> lines;
  std::string encoding;
};

TResult ReadAll(const std::string& file, const tabulon::TBlockTextReaderLimits& limits, const std::string& encoding) {
  TResult r;
  try {
    tabulon::TBlockTextReader reader(limits);
    reader.Open(file);
    reader.SetEncodingName(encoding);
    r.encoding = reader.EncodingName();
    while (reader.HasMoreLines()) {
      reader.ReadLine();
      r.lines.push_back(reader.CurrentLine());
      if (r.lines.size() > 2000000) __builtin_trap();  // a loop
    }
  } catch (const tabulon::EError&) {
    r.failed = true;
  }
  return r;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) __builtin_trap();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) __builtin_trap();
  std::fclose(f);
}

constexpr size_t kMaxPlain = 256u << 10;  // bombs beyond this are not followed (tiny blocks make them slow)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::string packed = "/tmp/fuzz_decompress_" + std::to_string(::getpid()) + ".bin";
  static const std::string plainFile = "/tmp/fuzz_decompress_" + std::to_string(::getpid()) + ".txt";
  tabulon::TBlockTextReaderLimits limits;
  static const size_t kBlocks[] = {1, 2, 3, 7, 64, 4096, 262144};
  limits.BlockSize = kBlocks[data[0] % std::size(kBlocks)];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const tabulon::TCompression c = tabulon::CompressionOf(bytes);
  if (c == tabulon::TCompression::None) return 0;  // the plain reader has its own target

  // The whole input through the format's decoder at once.
  std::string plain;
  bool decodedWhole = true;
  try {
    auto decoder = tabulon::TDecompressor::Create(c);
    const char* in = bytes.data();
    size_t inLen = bytes.size();
    for (;;) {
      size_t had = plain.size();
      if (had >= kMaxPlain) return 0;
      plain.resize(had + 65536);
      char* out = plain.data() + had;
      size_t room = 65536;
      const size_t inBefore = inLen;
      try {
        decoder->Step(in, inLen, out, room, true);
      } catch (const tabulon::EDecompressError&) {
        plain.resize(had + 65536 - room);
        throw;
      }
      plain.resize(had + 65536 - room);
      if (inLen == inBefore && room == 65536) break;
    }
    decodedWhole = inLen == 0 && decoder->AtStreamEnd();
  } catch (const tabulon::EDecompressError&) {
    decodedWhole = false;
  }
  // Text that itself looks compressed would be decoded again by the plain read.
  if (tabulon::CompressionOf(plain) != tabulon::TCompression::None) return 0;

  WriteFile(packed, bytes);
  WriteFile(plainFile, plain);
  // The plain text is read in the encoding the compressed read settled on: a
  // guess over text cut by damage may differ from one over the whole text.
  const TResult ours = ReadAll(packed, limits, "Auto Detect");
  const TResult ref = ReadAll(plainFile, limits, ours.encoding.empty() ? std::string("Auto Detect") : ours.encoding);
  if (!ours.failed) {
    // Success only over data the decoder takes whole, with the same lines.
    if (!decodedWhole || ref.failed || ours.lines != ref.lines) __builtin_trap();
  } else {
    if (decodedWhole && !ref.failed) __builtin_trap();  // a failure the data does not explain
    // The two decodes may stop a little apart (a decoder can lose what it gave
    // in the call that failed): they agree up to where the shorter one ends,
    // whose last line may be cut there.
    const size_t n = std::min(ours.lines.size(), ref.lines.size());
    for (size_t i = 0; i + 1 < n; ++i)
      if (ours.lines[i] != ref.lines[i]) __builtin_trap();
    if (n > 0) {
      const std::string& a = ours.lines[n - 1];
      const std::string& b = ref.lines[n - 1];
      if (a.compare(0, b.size(), b) != 0 && b.compare(0, a.size(), a) != 0) __builtin_trap();
    }
  }
  return 0;
}
