// Ini reading and writing over arbitrary bytes: decoding in every encoding,
// parsing, reading every key, rewriting a key, and parsing the result again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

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
  doc.Write("Load", "SourceFile", text.substr(0, 64));
  if (!doc.Read("Load", "SourceFile").has_value()) __builtin_trap();
  tabulon::TIniDocument again(doc.Text());
  if (!again.SectionExists("Load")) __builtin_trap();
  std::string out = tabulon::EncodeIniText(doc.Text(), enc);
  (void)out;
  return 0;
}
