#include "values/NumberFormatParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/Locale.h"
#include "platform/Utf8.h"
#include "values/ConvertError.h"

namespace tabulon {

namespace {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

void TrimInPlace(std::string& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  s.resize(n);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i > 0) s.erase(0, i);
}

void RemoveChar(std::string& s, char c) {
  if (s.find(c) == std::string::npos) return;
  size_t w = 0;
  for (char ch : s)
    if (ch != c) s[w++] = ch;
  s.resize(w);
}

void ReplaceChar(std::string& s, char from, std::string_view to) {
  if (s.find(from) == std::string::npos) return;
  if (to.size() == 1) {
    for (char& ch : s)
      if (ch == from) ch = to[0];
    return;
  }
  std::string r;
  r.reserve(s.size() + 8);
  for (char ch : s) {
    if (ch == from)
      r.append(to);
    else
      r.push_back(ch);
  }
  s.swap(r);
}

// A plain number's text with its sign in front: "(12)" and "12-" are negative
// (the trailing minus keeps the text before its first "-"); grouping separators
// dropped and the decimal one written as a point.
// One sign at most: a minus or plus in front, a minus behind, or parentheses
// around; a text with more ("12--", "-12-", "(-12)") is returned as it is, for
// the caller's conversion to refuse like any text that is no number.
std::string DecimalText(std::string_view text, bool commaDecimal) {
  std::string_view t = TrimView(text);
  bool parentheses = t.size() >= 2 && t.front() == '(' && t.back() == ')';
  if (parentheses) t = TrimView(t.substr(1, t.size() - 2));
  const bool trailing = !t.empty() && t.back() == '-';
  const bool leading = !t.empty() && (t.front() == '-' || t.front() == '+');
  if ((parentheses && (leading || trailing)) ||
      (trailing && t.substr(0, t.size() - 1).find_first_of("-+()") != std::string_view::npos))
    return std::string(TrimView(text));
  std::string s;
  s.reserve(t.size() + 2);
  if (parentheses) s.push_back('-');
  if (trailing) {
    s.push_back('-');
    s.append(t.substr(0, t.size() - 1));
  } else {
    s.append(t);
  }
  if (commaDecimal) {
    RemoveChar(s, '.');
    for (char& ch : s)
      if (ch == ',') ch = '.';
  } else {
    RemoveChar(s, ',');
  }
  return s;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal notation of a plain number's mantissa (no sign, no exponent), or
// false when the text is no plain number.
bool PlainNotation(std::string_view m, bool exponent, TNumberNotation& out) {
  size_t commas = 0, points = 0, digits = 0;
  char last = 0;
  for (char c : m) {
    if (IsDigit(c))
      ++digits;
    else if (c == ',')
      ++commas, last = c;
    else if (c == '.')
      ++points, last = c;
    else
      return false;
  }
  if (digits == 0) return false;
  using enum TNumberFormat;
  if (commas == 0 && points == 0) {
    out = {nfNormal, false};
  } else if (commas > 0 && points > 0) {
    out = {last == ',' ? nfNethedland : nfNormal, true};  // the last one is the decimal separator
  } else {
    const char sep = commas > 0 ? ',' : '.';
    const TNumberFormat decimal = sep == ',' ? nfNethedland : nfNormal;
    const TNumberFormat grouping = sep == ',' ? nfNormal : nfNethedland;
    size_t first = m.find(sep);
    std::string_view head = m.substr(0, first);
    if (commas + points == 1) {
      std::string_view tail = m.substr(first + 1);
      if (tail.empty())
        out = {nfNormal, false};  // "12," reads as 12 either way
      else if (exponent || tail.size() != 3 || head.empty() || head.size() > 3 || head == "0")
        out = {decimal, true};  // no thousands group can look like that
      else
        out = {nfUndefined, false};
    } else {
      // Several: thousands groups when every group after the first has three digits.
      bool groups = !exponent && !head.empty() && head.size() <= 3;
      for (size_t p = first; groups && p != std::string_view::npos;) {
        size_t next = m.find(sep, p + 1);
        size_t len = (next == std::string_view::npos ? m.size() : next) - p - 1;
        groups = len == 3;
        p = next;
      }
      out = groups ? TNumberNotation{grouping, true} : TNumberNotation{nfNormal, false};
    }
  }
  return true;
}

// The text after the first occurrence of `marker`, without one final ")"; empty
// when the marker does not occur.
std::string AfterMarker(std::string_view text, std::string_view marker) {
  size_t p = text.find(marker);
  if (p == std::string_view::npos) return {};
  std::string_view rest = text.substr(p + marker.size());
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  if (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  return std::string(rest);
}

// "$" + text read as a signed 64-bit integer: up to 64 bits of hexadecimal digits
// (sixteen digits reach the negative range, as two's complement).
int64_t ReadHex(std::string_view text) {
  auto fail = [&]() -> int64_t { throw EConvertError("'$" + std::string(text) + "' is not a valid integer value"); };
  if (text.empty()) return fail();
  uint64_t v = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else
      return fail();
    if (v > (UINT64_MAX >> 4)) return fail();
    v = (v << 4) | d;
  }
  return static_cast<int64_t>(v);
}

}  // namespace

std::string NumberFormatName(TNumberFormat format) {
  switch (format) {
    case TNumberFormat::nfUndefined: return "nfUndefined";
    case TNumberFormat::nfNethedland: return "nfNethedland";
    case TNumberFormat::nfBoolean: return "nfBoolean";
    case TNumberFormat::nfHex: return "nfHex";
    case TNumberFormat::nfDollar: return "nfDollar";
    case TNumberFormat::nfNumberInt: return "nfNumberInt";
    case TNumberFormat::nfNumberLong: return "nfNumberLong";
    case TNumberFormat::nfNormal: return "nfNormal";
  }
  return "nfUndefined";
}

void DequoteInPlace(std::string& text, char quote) {
  if (text.size() < 2 || text.front() != quote || text.back() != quote) return;
  size_t w = 0;
  size_t end = text.size() - 1;
  for (size_t r = 1; r < end; ++r) {
    text[w++] = text[r];
    if (text[r] == quote && r + 1 < end && text[r + 1] == quote) ++r;
  }
  text.resize(w);
}

std::string FloatToText(double value, std::string_view decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  // 15 significant digits, rounded once; the exponent is read after rounding.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string text(buf);
  size_t e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  std::string mantissa = text.substr(0, e);  // "-d.dddddddddddddd"
  bool negative = mantissa[0] == '-';
  std::string digits;
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.append(decimalSeparator);
      out.append(digits, 1);
    }
    out.push_back('E');
    out.append(std::to_string(exponent));
  } else if (exponent < 0) {
    out.push_back('0');
    out.append(decimalSeparator);
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits);
  } else {
    size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out.append(digits);
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out.append(decimalSeparator);
      out.append(digits, intDigits);
    }
  }
  return out;
}

TNumberFormatParser::TNumberFormatParser() : decimalSeparator_(SystemLocale().DecimalSeparator) {
  commaSystem_ = decimalSeparator_ == ",";
  std::string_view sep = TrimView(decimalSeparator_);
  replacePoint_ = !sep.empty() && !commaSystem_ && decimalSeparator_ != ".";
}

TNumberFormat TNumberFormatParser::DetectFormat(std::string_view text) const {
  TNumberNotation n = Notation(text);
  return n.Format == TNumberFormat::nfUndefined ? MachineFormat() : n.Format;
}

TNumberNotation TNumberFormatParser::Notation(std::string_view text) const {
  // A plain number: quotes, parentheses and a sign around digits and separators,
  // maybe an exponent (which makes it no hexadecimal number).
  std::string_view s = TrimView(text);
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
    s = TrimView(s.substr(1, s.size() - 2));
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = TrimView(s.substr(1, s.size() - 2));
  if (!s.empty() && (s.front() == '-' || s.front() == '+'))
    s.remove_prefix(1);
  else if (!s.empty() && s.back() == '-')
    s.remove_suffix(1);
  bool exponent = false;
  size_t e = s.find_first_of("eE");
  if (e != std::string_view::npos && e > 0) {
    std::string_view x = s.substr(e + 1);
    if (!x.empty() && (x[0] == '-' || x[0] == '+')) x.remove_prefix(1);
    exponent = !x.empty();
    for (char c : x) exponent = exponent && IsDigit(c);
    if (exponent) s = s.substr(0, e);
  }
  TNumberNotation n;
  if (PlainNotation(s, exponent, n)) return n;

  using enum TNumberFormat;
  // Yes/no words.
  std::string_view trimmed = TrimView(text);
  if (trimmed.size() <= 5) {
    std::string lower = AsciiLower(trimmed);
    static const char* const words[] = {"true", "false", "y", "n", "yes", "no", "\xE6\x98\xAF", "\xE5\x90\xA6"};
    for (const char* w : words)
      if (lower == w) return {nfBoolean, false};
  }
  // Hexadecimal: digits and upper-case A-F, at least one letter.
  bool letter = false, allHex = !text.empty();
  for (char c : text) {
    if (c >= 'A' && c <= 'F')
      letter = true;
    else if (!IsDigit(c)) {
      allHex = false;
      break;
    }
  }
  if (allHex && letter) return {nfHex, false};
  // A minus before the currency sign ("-$1,234.56") is a negative amount too.
  std::string_view unsigned_ = StartsWith(trimmed, "-") ? trimmed.substr(1) : trimmed;
  if (StartsWith(unsigned_, "$") || StartsWith(unsigned_, "US$")) return {nfDollar, false};
  if (StartsWith(trimmed, "NumberInt")) return {nfNumberInt, false};
  if (StartsWith(trimmed, "NumberLong")) return {nfNumberLong, false};
  // Texts that are no numbers keep the old comma rule: they fail later either way.
  if (!text.empty() && text.back() == '-') return {nfNethedland, false};
  size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view after = text.substr(comma + 1);
    if (!after.empty()) {
      size_t length = Utf8Length(after);
      if (length != 3 && after.find(',') == std::string_view::npos) return {nfNethedland, false};
      if (length == 3 && (text.substr(0, comma) == "0" || commaSystem_)) return {nfNethedland, false};
    }
  }
  return {nfNormal, false};
}

std::string TNumberFormatParser::Normalize(std::string_view text, TNumberFormat format, std::string_view mode) const {
  const bool db = mode == "DB";
  std::string s;
  switch (format) {
    case TNumberFormat::nfNethedland:
    case TNumberFormat::nfNormal:
    case TNumberFormat::nfUndefined:
      s = DecimalText(text, format == TNumberFormat::nfNethedland);
      if (db && commaSystem_)
        for (char& ch : s)
          if (ch == '.') ch = ',';
      break;
    case TNumberFormat::nfBoolean: {
      std::string lower = AsciiLower(TrimView(text));
      s = (lower == "true" || lower == "y" || lower == "yes" || lower == "\xE6\x98\xAF") ? "1" : "0";
      break;
    }
    case TNumberFormat::nfHex:
      // The plain form always uses the point, so a long value in exponent form
      // stays one SQL literal on a decimal-comma machine.
      s = FloatToText(static_cast<double>(ReadHex(text)), db ? std::string_view(decimalSeparator_) : ".");
      break;
    case TNumberFormat::nfDollar: {
      // The amount after the sign is read in the notation it shows.
      size_t p = text.find('$');
      std::string_view amount = p == std::string_view::npos ? text : text.substr(p + 1);
      TNumberFormat own = DetectFormat(amount);
      if (own == TNumberFormat::nfNethedland || own == TNumberFormat::nfNormal) {
        s = DecimalText(amount, own == TNumberFormat::nfNethedland);
        if (db && commaSystem_)
          for (char& ch : s)
            if (ch == '.') ch = ',';
      } else {
        s.assign(amount);
      }
      if (StartsWith(TrimView(text), "-") && !StartsWith(TrimView(s), "-")) s = "-" + std::string(TrimView(s));
      break;
    }
    case TNumberFormat::nfNumberInt:
      s = AfterMarker(text, "NumberInt(");
      break;
    case TNumberFormat::nfNumberLong:
      s = AfterMarker(text, "NumberLong(");
      break;
  }
  if (db && replacePoint_) ReplaceChar(s, '.', decimalSeparator_);
  DequoteInPlace(s, '\'');
  DequoteInPlace(s, '"');
  TrimInPlace(s);
  return s;
}

}  // namespace tabulon
