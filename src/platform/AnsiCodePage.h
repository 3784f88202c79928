// The ANSI code page: the single- or multi-byte encoding that "Ansi" texts are in.
// The page is chosen by the environment variable TABULON_ANSI_CODEPAGE, else by
// the key "AnsiCodePage" of section "Platform" in config.ini (applied at start),
// else windows-1252. Single-byte pages decode and encode through tables built once
// from iconv; bytes a page leaves undefined decode to the code point of the same
// value (0x81 -> U+0081), so every byte survives a round trip. Multi-byte pages go
// through iconv.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tabulon {

class TAnsiCodePage {
 public:
  // `name` is an iconv name ("windows-1252", "CP1251", "GBK", "UTF-8"); digits alone
  // ("1251") mean "CP" + digits. Raises EError "Unknown code page: " + name.
  explicit TAnsiCodePage(const std::string& name);
  ~TAnsiCodePage();
  TAnsiCodePage(const TAnsiCodePage&) = delete;
  TAnsiCodePage& operator=(const TAnsiCodePage&) = delete;

  const std::string& Name() const { return name_; }
  bool IsSingleByte() const { return singleByte_; }

  // Decodes bytes of this page into UTF-8, appending to `out`. Never fails:
  // an invalid multi-byte sequence becomes U+FFFD.
  void DecodeAppend(std::string_view bytes, std::string& out) const;
  std::string Decode(std::string_view bytes) const;

  // Encodes UTF-8 into this page; a character the page lacks becomes "?".
  std::string Encode(std::string_view utf8) const;
  // True when every character of the text exists in this page.
  bool CanEncode(std::string_view utf8) const;

 private:
  struct Entry {
    char bytes[4];
    unsigned char len;
  };
  std::string Convert(std::string_view in, bool toUtf8, bool* lossy) const;

  std::string name_;
  std::string iconvName_;
  bool singleByte_ = false;
  std::array<Entry, 256> decode_{};
  std::unordered_map<char32_t, unsigned char> encode_;
  struct Converters;
  std::unique_ptr<Converters> conv_;
};

// The page in force for the process.
const TAnsiCodePage& AnsiCodePage();
// Chooses the page for the process unless TABULON_ANSI_CODEPAGE overrides it.
// An empty name keeps the default. Raises EError for an unknown name.
void SelectAnsiCodePage(const std::string& name);
// Chooses the page regardless of the environment (tests).
void ForceAnsiCodePage(const std::string& name);

inline std::string AnsiToUtf8(std::string_view bytes) { return AnsiCodePage().Decode(bytes); }
inline std::string Utf8ToAnsi(std::string_view text) { return AnsiCodePage().Encode(text); }

inline constexpr const char* kDefaultAnsiCodePage = "windows-1252";

}  // namespace tabulon
