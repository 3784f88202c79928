// String functions the text source and the value parsers rely on. Comparisons are
// exact; texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

// Clears the list; trims blanks and control characters from both ends of the text;
// cuts the rest at every occurrence of the separator. Pieces are not trimmed; the
// piece after the last separator is always added, so an empty text gives one empty piece.
void SplitText(std::string_view text, char separator, std::vector<std::string>& list);
std::vector<std::string> SplitText(std::string_view text, char separator);

// Non-overlapping occurrences, left to right; 0 for an empty sub-text.
size_t CountOccurrences(std::string_view subText, std::string_view text);

// The text after / before the first occurrence of the marker; empty when it does not occur.
std::string TextAfter(std::string_view text, std::string_view marker);
std::string TextBefore(std::string_view text, std::string_view marker);
// TextBefore(TextAfter(text, open), close).
std::string TextBetween(std::string_view text, std::string_view open, std::string_view close);

// The text without its last character when that character is `c`.
std::string DropTrailingChar(std::string_view text, char c);

// Nothing but blanks and control characters: a line the text reader skips (between
// records and inside one), and a value that counts as empty.
inline bool IsBlankLine(std::string_view line) {
  for (unsigned char c : line)
    if (c > 32) return false;
  return true;
}

}  // namespace tabulon
