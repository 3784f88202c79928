/*
 * Converts the delimiter and the quote between a character code and its stored text, where code 0
 * stands for none and is stored as empty text; only the delimiter has the named forms TAB and
 * WHITESPACE.
 */
#include "textsource/TxtParseUtil.h"

#include "platform/Utf8.h"

namespace tabulon {

namespace {

char32_t FirstChar(std::string_view text) {
  if (text.empty()) return 0;
  size_t pos = 0;
  // Only the first code point is decoded: "ab" gives 'a', and a multi-byte UTF-8 character gives
  // its whole code.
  return NextCodePoint(text, pos);
}

std::string CharText(char32_t c) {
  std::string s;
  if (c != 0) AppendUtf8(s, c);
  return s;
}

}  // namespace

char32_t DelimiterFromText(std::string_view text) {
  if (text == "TAB") return U'\t';
  if (text == "WHITESPACE") return U' ';
  return FirstChar(text);
}

std::string DelimiterToText(char32_t delimiter) {
  if (delimiter == U'\t') return "TAB";
  if (delimiter == U' ') return "WHITESPACE";
  return CharText(delimiter);
}

char32_t QuoteFromText(std::string_view text) { return FirstChar(text); }

std::string QuoteToText(char32_t quote) { return CharText(quote); }

}  // namespace tabulon
