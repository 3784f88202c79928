#include "textsource/LineTextParser.h"

#include <cstring>
#include <stdexcept>

#include "platform/Utf8.h"

namespace tabulon {

namespace {

// Blanks skipped around values: codes 1 to 8 and 10 to 32 (the tab is data).
inline bool IsBlank(unsigned char c) { return c != 0 && c <= 32 && c != 9; }

size_t EncodeChar(char32_t c, char* out) {
  if (c == 0) {
    out[0] = 0;
    return 1;
  }
  std::string s;
  AppendUtf8(s, c);
  std::memcpy(out, s.data(), s.size());
  return s.size();
}

}  // namespace

TLineTextParser::TLineTextParser() {
  SetDelimiter(',');
  SetQuoteChar('"');
}

void TLineTextParser::SetDelimiter(char32_t delimiter) {
  delimiter_ = delimiter;
  delimLen_ = EncodeChar(delimiter, delim_);
  for (int c = 0; c < 256; ++c) stop_[c] = c < 32 && c != 9 && c != 10 && c != 13;
  stop_[static_cast<unsigned char>(delim_[0])] = true;
}

void TLineTextParser::SetQuoteChar(char32_t quote) {
  quote_ = quote;
  quoteLen_ = quote == 0 ? 0 : EncodeChar(quote, quoteBytes_);
}

std::string& TLineTextParser::NextValue() {
  if (count_ == values_.size()) values_.emplace_back();
  std::string& v = values_[count_++];
  v.clear();
  return v;
}

void TLineTextParser::ParseView(std::string_view text) {
  count_ = 0;
  const char* t = text.data();
  const void* nul = text.empty() ? nullptr : std::memchr(t, 0, text.size());  // a NUL ends the text
  const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - t) : text.size();
  const char* d = delim_;
  const size_t dl = delimLen_;
  const char* q = quoteBytes_;
  const size_t ql = quoteLen_;
  auto at = [&](size_t pos, const char* s, size_t len) {
    return len != 0 && pos + len <= n && t[pos] == s[0] && (len == 1 || std::memcmp(t + pos, s, len) == 0);
  };
  auto skipBlanks = [&](size_t& pos) {
    while (pos < n && IsBlank(static_cast<unsigned char>(t[pos]))) ++pos;
  };

  size_t pos = 0;
  skipBlanks(pos);
  while (pos < n) {
    if (at(pos, q, ql)) {
      std::string& v = NextValue();
      pos += ql;
      for (;;) {
        const char* hit = nullptr;
        for (size_t from = pos; from < n;) {
          const void* f = std::memchr(t + from, q[0], n - from);
          if (!f) break;
          size_t k = static_cast<size_t>(static_cast<const char*>(f) - t);
          if (at(k, q, ql)) {
            hit = t + k;
            break;
          }
          from = k + 1;
        }
        if (!hit) {  // never closed: the value runs to the end
          v.append(t + pos, n - pos);
          pos = n;
          break;
        }
        size_t k = static_cast<size_t>(hit - t);
        v.append(t + pos, k - pos);
        pos = k + ql;
        if (!at(pos, q, ql)) break;  // the closing quote
        v.append(q, ql);             // a doubled quote stands for one
        pos += ql;
      }
    } else {
      size_t start = pos;
      while (pos < n) {
        unsigned char c = static_cast<unsigned char>(t[pos]);
        if (!stop_[c]) {
          ++pos;
          continue;
        }
        if (c == static_cast<unsigned char>(d[0]) && (dl == 1 || at(pos, d, dl))) break;
        if (c < 32 && c != 9 && c != 10 && c != 13) break;
        ++pos;  // first byte of a longer delimiter, not the delimiter itself
      }
      NextValue().assign(t + start, pos - start);
    }
    skipBlanks(pos);
    if (at(pos, d, dl)) {
      if (pos + dl == n) NextValue();
      pos += dl;
      skipBlanks(pos);
    }
  }
}

// Follows ParseView's steps without keeping values, so the two decide alike.
void TLineTextParser::ScanQuotes(std::string_view text, TQuoteState& state) const {
  if (quoteLen_ == 0) {
    state = TQuoteState();
    return;
  }
  const char* t = text.data();
  const size_t n = text.size();
  const char* q = quoteBytes_;
  const size_t ql = quoteLen_;
  const char* d = delim_;
  const size_t dl = delimLen_;
  auto at = [&](size_t pos, const char* s, size_t len) {
    return len != 0 && pos + len <= n && t[pos] == s[0] && (len == 1 || std::memcmp(t + pos, s, len) == 0);
  };
  size_t pos = 0;
  while (pos < n) {
    if (state.InQuote) {
      const void* f = std::memchr(t + pos, q[0], n - pos);
      if (!f) return;
      pos = static_cast<size_t>(static_cast<const char*>(f) - t);
      if (!at(pos, q, ql)) {
        ++pos;
        continue;
      }
      pos += ql;
      if (at(pos, q, ql)) {  // a doubled quote stands for one
        pos += ql;
        continue;
      }
      // Blanks, a delimiter or any other text after the closing quote: a new value.
      state.InQuote = false;
      state.ValueStart = true;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(t[pos]);
    if (state.ValueStart) {
      if (IsBlank(c)) {
        ++pos;
        continue;
      }
      if (at(pos, q, ql)) {
        state.InQuote = true;
        state.ValueStart = false;
        pos += ql;
        continue;
      }
      if (at(pos, d, dl)) {  // an empty value, and the next begins after it
        pos += dl;
        continue;
      }
      state.ValueStart = false;
    }
    // In a plain value: it ends at the delimiter or at a control character.
    if (c == 0) return;  // the parser ends the text there
    if (at(pos, d, dl)) {
      pos += dl;
      state.ValueStart = true;
      continue;
    }
    if (c < 32 && c != 9 && c != 10 && c != 13) state.ValueStart = true;
    ++pos;
  }
}

const std::string& TLineTextParser::Value(size_t i) const {
  if (i >= count_) throw std::out_of_range("TLineTextParser::Value: index " + std::to_string(i));
  return values_[i];
}

void TLineTextParser::GetValues(std::vector<std::string>& list) const {
  list.assign(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(count_));
}

void TLineTextParser::TakeValues(std::vector<std::string>& list) {
  // The list's strings come back for the next parse, with their room.
  list.swap(values_);
  list.resize(count_);
  count_ = 0;
}

}  // namespace tabulon
