// Compressed fixtures made in the test from plain text, with the same libraries
// the reader decodes with (no command-line tools needed).
#pragma once

#include <string>
#include <string_view>

namespace tabulon::test {

// One gzip member holding `text`.
std::string Gzip(std::string_view text);
// One zstd frame, with a check sum.
std::string Zstd(std::string_view text);
// One xz stream (preset 1).
std::string Xz(std::string_view text);
// One bzip2 stream (blocks of 100 kB).
std::string Bzip2(std::string_view text);
// The compressor of a format by its name ("gzip", "zstd", "xz", "bzip2").
std::string Compress(std::string_view format, std::string_view text);
// `text` cut in `pieces` nearly equal parts, each compressed on its own and the
// results joined: concatenated gzip members, zstd frames, xz or bzip2 streams.
std::string CompressInPieces(std::string_view format, std::string_view text, int pieces);

}  // namespace tabulon::test
