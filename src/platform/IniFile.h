// The ini format shared by session files, config.ini and the per-user store.
//
// A line "[name]" opens a section; a line "key=value" sets a key of the current
// section; other lines are kept but ignored. Section and key names compare without
// regard to case; the first section or key of a name wins. Writing keeps every
// other line as it was: a key already present is replaced in place, a new key goes
// after the last key of its section, a missing section is added at the end.
//
// TIniDocument is the text in memory; the file functions below decide encodings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

class TIniDocument {
 public:
  TIniDocument() = default;
  explicit TIniDocument(std::string_view text) { Parse(text); }

  // Takes UTF-8 text with any of CR LF, LF or CR line ends.
  void Parse(std::string_view text);
  // The text with the line end the parsed text used (LF for a new document).
  std::string Text() const;
  const std::string& LineEnd() const { return lineEnd_; }

  std::vector<std::string> Sections() const;
  bool SectionExists(std::string_view section) const;
  // Key names of a section in file order (first spelling of each).
  std::vector<std::string> Keys(std::string_view section) const;

  // The value: text after the first "=", without blanks around it, and without one
  // pair of matching enclosing double or single quotes. Empty optional when absent.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  // The text after the first "=", exactly as stored.
  std::optional<std::string> ReadRaw(std::string_view section, std::string_view key) const;

  // Sets a key. Line breaks in the value become blanks: a value is one line.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  // Index of the section's header line, or -1.
  int FindSection(std::string_view section) const;
  // Index one past the last line of the section that starts at header index h.
  size_t SectionEnd(size_t h) const;
  int FindKey(size_t header, std::string_view key) const;

  std::vector<std::string> lines_;
  std::string lineEnd_ = "\n";
};

// How a file's bytes were encoded; writes keep the encoding a file has.
enum class TIniEncoding { ieAnsi, ieUtf8Bom, ieUtf16LE, ieUtf16BE, ieUtf8 };

// Decodes ini file bytes: a byte order mark decides; without one, valid UTF-8
// is UTF-8 (ieUtf8, also when it is pure ASCII), anything else is in the
// ANSI code page.
std::string DecodeIniBytes(std::string_view bytes, TIniEncoding* encoding = nullptr);
// Encodes text for an ini file. ANSI text that holds a character the code page
// lacks is written as UTF-8 with a byte order mark instead, so nothing is lost;
// `encoding` tells which one was used.
std::string EncodeIniText(std::string_view text, TIniEncoding& encoding);

// Reads a whole ini file (empty document when the file does not exist).
TIniDocument LoadIniFile(const std::string& fileName, TIniEncoding* encoding = nullptr);
// The text to store for a value so that Read gives it back as it is: reading
// trims blanks and takes one pair of enclosing quotes off, so a value that would
// lose either is put inside double quotes; any other value is stored unchanged.
std::string IniValueText(std::string_view value);

// True when the document stores a secret: a non-empty "Password" or "SSHPassword"
// (enciphered logon passwords) or "PasswordPassPhrase" (the key of that cipher),
// in any section.
bool HoldsSecret(const TIniDocument& doc);

// Writes the document back in the encoding given, through a temporary file. A
// document that holds a secret is readable by its owner only, whatever `mode` says.
void SaveIniFile(const std::string& fileName, const TIniDocument& doc, TIniEncoding encoding,
                 unsigned mode = 0644);

}  // namespace tabulon
