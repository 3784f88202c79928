// Scanning SQL text for names, macros and keywords: the parts that are not code
// (quoted texts and identifiers, bracketed names, comments) must be stepped over.
#pragma once

#include <string_view>

namespace tabulon {

// When a quoted text ('…', "…", `…`), a bracketed name […] or — with `comments` —
// a "--" or "/* */" comment starts at `i`, answers the position just after it
// (the end of the text when it is not closed); otherwise answers `i`.
inline size_t SkipSqlNonCode(std::string_view sql, size_t i, bool comments = true) {
  const size_t n = sql.size();
  if (i >= n) return i;
  char c = sql[i];
  char close = c == '[' ? ']' : (c == '\'' || c == '"' || c == '`') ? c : 0;
  if (close) {
    size_t end = sql.find(close, i + 1);
    return end == std::string_view::npos ? n : end + 1;
  }
  if (!comments || i + 1 >= n) return i;
  if (c == '-' && sql[i + 1] == '-') {
    size_t end = sql.find('\n', i + 2);
    return end == std::string_view::npos ? n : end;
  }
  if (c == '/' && sql[i + 1] == '*') {
    size_t end = sql.find("*/", i + 2);
    return end == std::string_view::npos ? n : end + 2;
  }
  return i;
}

}  // namespace tabulon
