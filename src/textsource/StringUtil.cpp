/*
 * Splits, counts and slices UTF-8 text by exact byte comparison, returning new strings. An empty
 * marker or sub-text gives an empty string or 0 instead of matching everywhere.
 */
#include "textsource/StringUtil.h"

#include "platform/Utf8.h"

namespace tabulon {

void SplitText(std::string_view text, char separator, std::vector<std::string>& list) {
  list.clear();
  std::string t = Trim(text);
  size_t start = 0;
  while (true) {
    // Example: "a,,b" split at ',' gives "a", "", "b"; "a," gives "a" and a final empty piece.
    size_t p = t.find(separator, start);
    if (p == std::string::npos) {
      list.push_back(t.substr(start));
      return;
    }
    list.push_back(t.substr(start, p - start));
    start = p + 1;
  }
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> list;
  SplitText(text, separator, list);
  return list;
}

size_t CountOccurrences(std::string_view subText, std::string_view text) {
  if (subText.empty()) return 0;
  size_t count = 0;
  size_t pos = 0;
  while ((pos = text.find(subText, pos)) != std::string_view::npos) {
    ++count;
    // Moving past the whole match keeps the count non-overlapping: "aa" occurs 2 times in "aaaa",
    // not 3.
    pos += subText.size();
  }
  return count;
}

// An empty marker occurs nowhere.
std::string TextAfter(std::string_view text, std::string_view marker) {
  if (marker.empty()) return std::string();
  size_t p = text.find(marker);
  return p == std::string_view::npos ? std::string() : std::string(text.substr(p + marker.size()));
}

std::string TextBefore(std::string_view text, std::string_view marker) {
  if (marker.empty()) return std::string();
  size_t p = text.find(marker);
  return p == std::string_view::npos ? std::string() : std::string(text.substr(0, p));
}

std::string TextBetween(std::string_view text, std::string_view open, std::string_view close) {
  // Only the text after the first open marker is searched for close; the result is empty when
  // either marker is missing.
  return TextBefore(TextAfter(text, open), close);
}

std::string DropTrailingChar(std::string_view text, char c) {
  // At most one character is dropped: "x;;" with ';' gives "x;".
  if (!text.empty() && text.back() == c) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace tabulon
