// Proposals about a text file's layout that the parse page leaves to the user
// and the one-command import must make itself: whether records go on over line
// ends. Plain functions from lines to a proposal, so tests and callers share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabulon {

// True when a quoted value of `lines` goes on over a line end: a quote opens a
// value only where one begins (at the start of a line or right after a
// delimiter), a doubled quote inside it stands for one, and the value is closed
// on a later line of the sample — or the sample was cut (`moreLines`) while it
// was still open. A value never closed by the end of the file proves nothing
// (a stray quote), so it gives false. No quote character: false.
bool ProposeMultiLine(const std::vector<std::string>& lines, char32_t delimiter, char32_t quote, bool moreLines);

// The first `maxLines` lines of a file from line `startRow` on, read with the
// encoding given (a name of TBlockTextReader), and whether more lines follow.
// Raises what the block reader raises.
std::vector<std::string> ReadLayoutSample(const std::string& fileName, const std::string& encodingName,
                                          int64_t startRow, size_t maxLines, bool& moreLines);

}  // namespace tabulon
