// TLineTextParser: splits one line (or one record of joined lines) of delimited text
// into values, given one delimiter and one quote character.
//
// Read this first. The text is UTF-8; delimiter and quote are any Unicode characters
// and are matched as their UTF-8 byte sequences, which in valid UTF-8 can only match
// at character starts. The rules, in short: leading blanks (codes 1-8 and 10-32; the
// tab is never a blank) are skipped; a value opened by the quote runs to the next
// quote not doubled, doubled quotes standing for one, and to the end of the text when
// never closed; a plain value runs to the delimiter or to a control character other
// than tab, LF and CR, keeping its inner and trailing spaces; blanks after a value and
// after a delimiter are skipped; a delimiter that is the very last character adds one
// empty value; text after a closing quote starts a new value. A NUL ends the text.
// The value list keeps its strings between calls, so splitting a line of short values
// allocates nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

class TLineTextParser {
 public:
  TLineTextParser();

  // The text to split (copied).
  void SetLine(std::string_view line) { line_.assign(line.data(), line.size()); }
  const std::string& Line() const { return line_; }
  // Field separator; code 0 never matches.
  void SetDelimiter(char32_t delimiter);
  char32_t Delimiter() const { return delimiter_; }
  // Quote character; code 0 means none.
  void SetQuoteChar(char32_t quote);
  char32_t QuoteChar() const { return quote_; }

  // Splits Line into the values.
  void Parse() { ParseView(line_); }
  // Splits the text into the values without keeping it (Line stays as it was);
  // the text need only live during the call.
  void ParseView(std::string_view text);
  // SetLine + Parse.
  void Parse(std::string_view line) {
    SetLine(line);
    Parse();
  }

  // Replaces the contents of `list` by the values.
  void GetValues(std::vector<std::string>& list) const;
  // The same, handing the parser's own strings over instead of copies; the
  // parser then holds no values until the next parse.
  void TakeValues(std::vector<std::string>& list);
  size_t ValueCount() const { return count_; }

  // Whether a record goes on over its line end: only a quote that begins a value
  // opens a quoted value (a quote inside a plain value, as in p"q, is a character
  // of it), and only a quoted value left open carries the record to the next line.
  // The state carries from one line of a record to the next; the line break
  // between them changes nothing.
  struct TQuoteState {
    bool InQuote = false;     // inside a quoted value
    bool ValueStart = true;   // where a value begins (blanks may come first)
  };
  void ScanQuotes(std::string_view text, TQuoteState& state) const;
  // Raises std::out_of_range for i >= ValueCount().
  const std::string& Value(size_t i) const;

 private:
  std::string& NextValue();

  std::string line_;
  char32_t delimiter_ = ',';
  char32_t quote_ = '"';
  char delim_[4] = {','};  // UTF-8 bytes of the delimiter
  size_t delimLen_ = 1;
  char quoteBytes_[4] = {'"'};
  size_t quoteLen_ = 1;  // 0: no quote character
  bool stop_[256] = {};  // bytes that may end a plain value
  std::vector<std::string> values_;
  size_t count_ = 0;
};

}  // namespace tabulon
