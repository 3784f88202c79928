// TMyIniFile: the ini file object every session file and settings file is read and
// written through. Reads see the file as it is on disk (reloaded when it changed);
// each write goes to disk at once. String reads return at most 307,200 characters;
// integer and boolean reads go through the string read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"

namespace tabulon {

class TMyIniFile {
 public:
  static constexpr size_t kMaxValueLength = 307200;

  explicit TMyIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal with an optional minus sign, or hexadecimal after "0x"/"0X"; the default
  // for a missing or non-numeric value.
  int64_t ReadInteger(std::string_view section, std::string_view key, int64_t defaultValue) const;
  // Read as an integer: non-zero is true; the default when missing or not a number.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // The length in characters of the whole stored value (0 when absent): more than
  // kMaxValueLength means ReadString answers it cut.
  size_t ValueLength(std::string_view section, std::string_view key) const;

  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // key names
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  const TIniDocument& Doc() const;
  template <class F>
  void Modify(F change);

  std::string fileName_;
  mutable TIniDocument doc_;
  mutable int64_t stamp_ = -1;
  mutable uint64_t size_ = 0;
  mutable bool loaded_ = false;
};

// Parses an integer the way ini values are read: optional sign, decimal digits, or
// "0x"/"0X" and hex digits; false for anything else (blanks around are allowed).
bool TryParseIniInteger(std::string_view text, int64_t& value);

}  // namespace tabulon
