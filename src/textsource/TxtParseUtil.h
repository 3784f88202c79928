// Stored and displayed text forms of the delimiter and the quote character.
#pragma once

#include <string>
#include <string_view>

namespace tabulon {

// "TAB" -> tab, "WHITESPACE" -> space, any other text -> its first character,
// "" -> code 0. Names compare exactly.
char32_t DelimiterFromText(std::string_view text);
// Tab -> "TAB", space -> "WHITESPACE", code 0 -> "", any other character -> itself.
std::string DelimiterToText(char32_t delimiter);
// The first character of the text; "" -> code 0 (no quote character).
char32_t QuoteFromText(std::string_view text);
// The quote as text: itself, or "" for none.
std::string QuoteToText(char32_t quote);

}  // namespace tabulon
