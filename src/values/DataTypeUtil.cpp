/*
 * Guesses a column's type from sample values. Each public test hands a per-value predicate to
 * EveryValue, which walks one column down all rows. Integer readings take an optional sign and
 * then decimal digits, or hex after "$" or "0x", bounded by the target type. Float readings use
 * the locale's decimal separator. IsMemoColumn stands apart: it checks only length, and it checks
 * every present value, skipped ones included.
 */
#include "values/DataTypeUtil.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Locale.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

bool Skipped(const std::string& v) { return v.empty() || SameText(v, "N/A"); }

bool EveryValue(const TSampleRows& rows, int column, const std::function<bool(const std::string&)>& passes) {
  // The first row decides whether the column exists; later rows that are shorter are simply
  // skipped.
  if (rows.empty() || column < 0 || rows[0].size() < static_cast<size_t>(column) + 1) return false;
  bool tested = false;
  for (const auto& row : rows) {
    if (static_cast<size_t>(column) >= row.size()) continue;
    const std::string& v = row[static_cast<size_t>(column)];
    if (Skipped(v)) continue;
    tested = true;
    if (!passes(v)) return false;
  }
  // A column whose values were all skipped answers false rather than passing with nothing tested.
  return tested;
}

// Integers as the number readers of the original platform took them: optional
// blanks are not allowed, an optional sign, decimal digits, or "$"/"0x" hex.
template <class T>
bool ReadsAsInteger(const std::string& text) {
  std::string_view s = text;
  bool neg = false;
  // The sign is removed here because std::from_chars into an unsigned type accepts neither sign.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t u = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), u, base);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  using U = std::make_unsigned_t<T>;
  // A negative value may reach one past the type's maximum. For int32_t the limit is 2147483647,
  // or 2147483648 after "-", so "-2147483648" passes and "2147483648" does not.
  uint64_t limit = static_cast<uint64_t>(static_cast<U>(std::numeric_limits<T>::max())) + (neg ? 1 : 0);
  return u <= limit;
}

// A number with `sep` as decimal separator: sign, digits, optional fraction,
// optional exponent; blanks at the ends allowed as number readers allow them.
bool ReadsAsFloat(std::string_view text, std::string_view sep) {
  std::string t = Trim(text);
  std::string normalized;
  if (sep != ".") {
    size_t p = t.find(sep);
    // With a locale separator other than the point, a point anywhere makes the text no number, so
    // "1.5" fails under a "," separator.
    if (t.find('.') != std::string::npos) return false;
    // Only the first separator becomes a point. So "1,5" reads as 1.5, while "1,5,6" keeps a ","
    // that stops from_chars short of the end.
    normalized = p == std::string::npos ? t : t.substr(0, p) + "." + t.substr(p + sep.size());
  } else {
    normalized = t;
  }
  if (normalized.empty()) return false;
  const char* b = normalized.data();
  const char* e = b + normalized.size();
  // from_chars rejects a leading "+", so it is stepped over; a "-" stays for from_chars to read.
  if (*b == '+') ++b;
  double d = 0;
  auto [p, ec] = std::from_chars(b, e, d, std::chars_format::general);
  // Infinity, NaN and values that overflow do not count as numbers.
  return ec == std::errc() && p == e && std::isfinite(d);
}

}  // namespace

bool IsIntegerColumn(const TSampleRows& rows, int column) {
  return EveryValue(rows, column, [](const std::string& v) { return ReadsAsInteger<int32_t>(v); });
}

bool IsFloatColumn(const TSampleRows& rows, int column) {
  const std::string sep = SystemLocale().DecimalSeparator;
  // The 64-bit integer reading admits the "$" and "0x" hex forms, which the float reader never
  // accepts.
  return EveryValue(rows, column,
                    [&](const std::string& v) { return ReadsAsFloat(v, sep) || ReadsAsInteger<int64_t>(v); });
}

bool IsNumberText(std::string_view text) {
  // ReadsAsFloat trims blanks, so they are rejected here first; this makes the whole text have to
  // be the number.
  if (text.empty() || static_cast<unsigned char>(text.front()) <= 32 || static_cast<unsigned char>(text.back()) <= 32)
    return false;
  return ReadsAsFloat(text, ".");
}

bool IsNumberColumn(const TSampleRows& rows, int column) {
  return EveryValue(rows, column, [](const std::string& v) { return IsNumberText(v); });
}

bool IsMemoColumn(const TSampleRows& rows, int column) {
  if (rows.empty() || column < 0 || rows[0].size() < static_cast<size_t>(column) + 1) return false;
  for (const auto& row : rows)
    if (static_cast<size_t>(column) < row.size() && Utf8Length(row[static_cast<size_t>(column)]) > 255) return true;
  return false;
}

}  // namespace tabulon
