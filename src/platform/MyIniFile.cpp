#include "platform/MyIniFile.h"

#include <charconv>

#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {

TMyIniFile::TMyIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

const TIniDocument& TMyIniFile::Doc() const {
  int64_t stamp = -1;
  uint64_t size = 0;
  bool exists = FileExists(fileName_);
  if (exists) {
    stamp = FileLastWriteTime(fileName_);
    size = FileSize(fileName_);
  }
  if (!loaded_ || stamp != stamp_ || size != size_) {
    doc_ = exists ? LoadIniFile(fileName_) : TIniDocument();
    stamp_ = stamp;
    size_ = size;
    loaded_ = true;
  }
  return doc_;
}

template <class F>
void TMyIniFile::Modify(F change) {
  TIniEncoding enc;
  TIniDocument doc = LoadIniFile(fileName_, &enc);
  change(doc);
  SaveIniFile(fileName_, doc, enc);
  loaded_ = false;
}

std::string TMyIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
  auto v = Doc().Read(section, key);
  if (!v) return std::string(defaultValue);
  if (v->size() > kMaxValueLength) return Utf8Left(*v, kMaxValueLength);
  return *v;
}

size_t TMyIniFile::ValueLength(std::string_view section, std::string_view key) const {
  auto v = Doc().Read(section, key);
  return v ? Utf8Length(*v) : 0;
}

bool TryParseIniInteger(std::string_view text, int64_t& value) {
  std::string t = Trim(text);
  std::string_view s = t;
  if (s.empty()) return false;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t u = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), u, base);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  if (base == 10 && u > static_cast<uint64_t>(INT64_MAX) + (neg ? 1 : 0)) return false;
  // Hex values are bit patterns: 0xFFFFFFFFFFFFFFFF reads as -1.
  value = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

int64_t TMyIniFile::ReadInteger(std::string_view section, std::string_view key, int64_t defaultValue) const {
  int64_t v;
  return TryParseIniInteger(ReadString(section, key, ""), v) ? v : defaultValue;
}

bool TMyIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TMyIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Modify([&](TIniDocument& doc) { doc.Write(section, key, IniValueText(value)); });
}

void TMyIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TMyIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TMyIniFile::ReadSections() const { return Doc().Sections(); }

std::vector<std::string> TMyIniFile::ReadSection(std::string_view section) const { return Doc().Keys(section); }

bool TMyIniFile::SectionExists(std::string_view section) const { return Doc().SectionExists(section); }

bool TMyIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Doc().Read(section, key).has_value();
}

void TMyIniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (!ValueExists(section, key)) return;
  Modify([&](TIniDocument& doc) { doc.DeleteKey(section, key); });
}

void TMyIniFile::EraseSection(std::string_view section) {
  if (!SectionExists(section)) return;
  Modify([&](TIniDocument& doc) { doc.EraseSection(section); });
}

}  // namespace tabulon
