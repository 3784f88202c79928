/*
 * Keeps an ini file as a vector of its lines, so a rewrite changes only the lines an edit touches.
 * Every lookup scans the lines afresh: FindSection finds the first header of a name, SectionEnd
 * the next header after it, and FindKey the first matching key between the two; Write, DeleteKey
 * and EraseSection then edit the vector at those indexes. The file functions surround this:
 * DecodeIniBytes picks an encoding from a byte order mark or UTF-8 validity, EncodeIniText turns
 * the text back into bytes in that encoding, and SaveIniFile limits the file mode when HoldsSecret
 * finds a password.
 */
#include "platform/IniFile.h"

#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// "[name]..." -> name; empty optional for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  // Blanks may precede the "["; anything after the "]" is ignored, so "  [ Main ] x" names the
  // section "Main".
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '[') return std::nullopt;
  size_t close = line.find(']', i + 1);
  // A "[" without a closing "]" is an ordinary line, not a header.
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(i + 1, close - i - 1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name;
}

// "key=value" -> key, trimmed; empty optional for lines without "=".
std::optional<std::string_view> KeyName(std::string_view line) {
  // Only the first "=" splits, so the value may itself contain "=".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = line.substr(0, eq);
  while (!key.empty() && static_cast<unsigned char>(key.front()) <= 32) key.remove_prefix(1);
  while (!key.empty() && static_cast<unsigned char>(key.back()) <= 32) key.remove_suffix(1);
  // A key that begins with ";" is a comment line, and an empty key is no key; both give nothing.
  if (key.empty() || key.front() == ';') return std::nullopt;
  return key;
}

// Each CR and each LF becomes one blank, so "a\r\nb" turns into "a  b" with two blanks.
std::string OneLine(std::string_view value) {
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

// CR, LF and CR LF each end a line. Only the first end seen sets lineEnd_, so mixed ends all come
// back as that one in Text. A terminator at the end adds no empty line, and empty text gives no
// lines with LF.
void TIniDocument::Parse(std::string_view text) {
  lines_.clear();
  lineEnd_ = "\n";
  bool endSeen = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines_.emplace_back(text.substr(start, i - start));
    bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (!endSeen) {
      lineEnd_ = crlf ? "\r\n" : std::string(1, c);
      endSeen = true;
    }
    // Skips the LF of a CR LF pair so the pair ends one line, not two.
    if (crlf) ++i;
    start = i + 1;
  }
  if (start < text.size()) lines_.emplace_back(text.substr(start));
}

// Every line, the last one too, gets the line end, so a file that lacked a final newline gains
// one.
std::string TIniDocument::Text() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line;
    out += lineEnd_;
  }
  return out;
}

// The first header of the name wins; later headers of the same name are never reached by lookups.
int TIniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i]);
    if (name && SameText(*name, section)) return static_cast<int>(i);
  }
  return -1;
}

// Ends at the next header line or at the end of the document; lines before the first header belong
// to no section.
size_t TIniDocument::SectionEnd(size_t h) const {
  size_t i = h + 1;
  while (i < lines_.size() && !SectionName(lines_[i])) ++i;
  return i;
}

int TIniDocument::FindKey(size_t header, std::string_view key) const {
  size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    auto k = KeyName(lines_[i]);
    if (k && SameText(*k, key)) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> TIniDocument::Sections() const {
  std::vector<std::string> names;
  for (const auto& line : lines_) {
    auto name = SectionName(line);
    if (!name) continue;
    bool seen = false;
    // Keeps the first spelling when names differ only in case.
    for (const auto& n : names) seen = seen || SameText(n, *name);
    if (!seen) names.emplace_back(*name);
  }
  return names;
}

bool TIniDocument::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }

std::vector<std::string> TIniDocument::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  int h = FindSection(section);
  if (h < 0) return keys;
  size_t end = SectionEnd(static_cast<size_t>(h));
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
    auto k = KeyName(lines_[i]);
    if (!k) continue;
    bool seen = false;
    for (const auto& n : keys) seen = seen || SameText(n, *k);
    if (!seen) keys.emplace_back(*k);
  }
  return keys;
}

std::optional<std::string> TIniDocument::ReadRaw(std::string_view section, std::string_view key) const {
  int h = FindSection(section);
  if (h < 0) return std::nullopt;
  int k = FindKey(static_cast<size_t>(h), key);
  if (k < 0) return std::nullopt;
  const std::string& line = lines_[static_cast<size_t>(k)];
  // The "=" is present because FindKey matched this line through KeyName.
  return line.substr(line.find('=') + 1);
}

std::optional<std::string> TIniDocument::Read(std::string_view section, std::string_view key) const {
  auto raw = ReadRaw(section, key);
  if (!raw) return raw;
  // Example: `  "a b"  ` is trimmed to `"a b"` and read as `a b`; `"a'` keeps both quotes because
  // they differ.
  std::string v = Trim(*raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

void TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
  // The line uses the caller's spelling of the key, so replacing a key in place also replaces its
  // stored spelling.
  std::string line = std::string(key) + "=" + OneLine(value);
  int h = FindSection(section);
  if (h < 0) {
    // A missing section goes at the very end, with no blank line added before its header.
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  int k = FindKey(static_cast<size_t>(h), key);
  if (k >= 0) {
    lines_[static_cast<size_t>(k)] = std::move(line);
    return;
  }
  // After the last non-blank line of the section, so blank separators stay between sections.
  size_t end = SectionEnd(static_cast<size_t>(h));
  size_t at = end;
  while (at > static_cast<size_t>(h) + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
  int h = FindSection(section);
  if (h < 0) return false;
  int k = FindKey(static_cast<size_t>(h), key);
  if (k < 0) return false;
  // Only the first match is removed; a later duplicate of the key then becomes the one that
  // lookups find.
  lines_.erase(lines_.begin() + k);
  return true;
}

void TIniDocument::EraseSection(std::string_view section) {
  int h;
  // Repeats until no header of the name is left, removing every same-named section with all its
  // lines up to the next header, blank and comment lines included.
  while ((h = FindSection(section)) >= 0) {
    size_t end = SectionEnd(static_cast<size_t>(h));
    lines_.erase(lines_.begin() + h, lines_.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

std::string DecodeIniBytes(std::string_view bytes, TIniEncoding* encoding) {
  TIniEncoding enc = TIniEncoding::ieAnsi;
  std::string text;
  // The marks are tested in this order, and the mark itself is stripped from the text.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    enc = TIniEncoding::ieUtf8Bom;
    text = std::string(bytes.substr(3));
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    enc = TIniEncoding::ieUtf16LE;
    text = Utf16ToUtf8(bytes.substr(2), false);
  } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
    enc = TIniEncoding::ieUtf16BE;
    text = Utf16ToUtf8(bytes.substr(2), true);
  } else if (IsValidUtf8(bytes)) {
    // Without a mark, UTF-8 (the usual text file here) is taken as it is; pure
    // ASCII reads the same either way and is written on as UTF-8, the system's
    // own text encoding. Only a file that is ANSI already stays ANSI.
    enc = TIniEncoding::ieUtf8;
    text = std::string(bytes);
  } else {
    // Bytes that are neither marked nor valid UTF-8 are converted from the ANSI code page, and the
    // encoding stays ieAnsi.
    text = AnsiToUtf8(bytes);
  }
  // A null encoding pointer is allowed when the caller does not need it.
  if (encoding) *encoding = enc;
  return text;
}

std::string EncodeIniText(std::string_view text, TIniEncoding& encoding) {
  switch (encoding) {
    case TIniEncoding::ieUtf16LE:
      return "\xFF\xFE" + Utf8ToUtf16(text, false);
    case TIniEncoding::ieUtf16BE:
      return "\xFE\xFF" + Utf8ToUtf16(text, true);
    case TIniEncoding::ieUtf8Bom:
      return "\xEF\xBB\xBF" + std::string(text);
    case TIniEncoding::ieUtf8:
      return std::string(text);
    case TIniEncoding::ieAnsi:
      break;
  }
  // ANSI text is tried in the code page first; when any character does not fit, the file falls
  // back to UTF-8 with a mark, and the changed `encoding` tells the caller.
  if (AnsiCodePage().CanEncode(text)) return AnsiCodePage().Encode(text);
  encoding = TIniEncoding::ieUtf8Bom;
  return "\xEF\xBB\xBF" + std::string(text);
}

TIniDocument LoadIniFile(const std::string& fileName, TIniEncoding* encoding) {
  // Set before the existence test so a missing file reports ieUtf8; for an existing file
  // DecodeIniBytes overwrites it. ReadFileBytes errors are not caught here.
  if (encoding) *encoding = TIniEncoding::ieUtf8;  // a new file
  if (!FileExists(fileName)) return TIniDocument();
  return TIniDocument(DecodeIniBytes(ReadFileBytes(fileName), encoding));
}

std::string IniValueText(std::string_view value) {
  // edges catches blanks at either end: " x" is stored as "\" x\"" so Read's trim cannot remove
  // them. enclosed catches "'a'", stored as "\"'a'\"" so Read strips only the outer double quotes.
  bool edges = !value.empty() && Trim(value).size() != value.size();
  bool enclosed = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (!edges && !enclosed) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

bool HoldsSecret(const TIniDocument& doc) {
  for (const auto& section : doc.Sections())
    for (const auto& key : doc.Keys(section)) {
      // Names compare in ASCII lower case, so "PASSWORD" and "Password" both count.
      std::string name = AsciiLower(key);
      if (name != "password" && name != "sshpassword" && name != "passwordpassphrase") continue;
      // Read is used so that a stored `""` counts as empty and holds no secret.
      auto value = doc.Read(section, key);
      if (value && !value->empty()) return true;
    }
  return false;
}

void SaveIniFile(const std::string& fileName, const TIniDocument& doc, TIniEncoding encoding, unsigned mode) {
  bool secret = HoldsSecret(doc);
  // A secret clears the group and other bits of `mode` and sets ownerOnly, which also strips them
  // from an existing file. `encoding` is a copy here, so a fallback EncodeIniText makes is not
  // reported back.
  WriteFileBytes(fileName, EncodeIniText(doc.Text(), encoding), secret ? (mode & 0700) : mode, secret);
}

}  // namespace tabulon
