// Ini reading and writing over arbitrary bytes: decoding in every encoding,
// parsing, reading every key, rewriting a key, and parsing the result again. The
// value written (as the session writer stores it) is the rest of the input after
// its first line: read back from the document, and from the document's bytes in
// the file's encoding, it must be the value written (a value holds no line break,
// so those inputs only must not fail).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tabulon::TIniEncoding enc;
  std::string text = tabulon::DecodeIniBytes(bytes, &enc);
  tabulon::TIniDocument doc(text);
  for (const auto& section : doc.Sections())
    for (const auto& key : doc.Keys(section)) {
      auto v = doc.Read(section, key);
      if (!v) __builtin_trap();  // a listed key must be readable
    }
  doc.Write("Load", "SourceFile", tabulon::Utf8Left(text, 64));
  if (!doc.Read("Load", "SourceFile").has_value()) __builtin_trap();

  // The value: what follows the first line end of the decoded text.
  size_t cut = text.find('\n');
  std::string value = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  bool oneLine = value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos && tabulon::IsValidUtf8(value);
  doc.Write("Load", "DestFields", tabulon::IniValueText(value));
  if (oneLine && doc.Read("Load", "DestFields") != value) __builtin_trap();

  tabulon::TIniDocument again(doc.Text());
  if (!again.SectionExists("Load")) __builtin_trap();
  if (oneLine && again.Read("Load", "DestFields") != value) __builtin_trap();
  std::string out = tabulon::EncodeIniText(doc.Text(), enc);
  tabulon::TIniEncoding back;
  tabulon::TIniDocument reread(tabulon::DecodeIniBytes(out, &back));
  if (oneLine && reread.Read("Load", "DestFields") != value) __builtin_trap();
  if (reread.Read("Load", "SourceFile") != doc.Read("Load", "SourceFile")) __builtin_trap();
  return 0;
}
