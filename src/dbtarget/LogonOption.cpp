/*
 * Loads and saves a saved connection's password settings in two places. One is the per-user store,
 * under the registry root plus the encoded connection name; the other is a section of an ini file.
 * Loading decrypts the password only when the stored PasswordEncrypted flag reads true and the
 * stored text is not empty. Saving always writes the flag as true, with either the encrypted
 * password or an empty text. Booleans are read with TextToBool and written as BoolText's "-1" or
 * "0".
 */
#include "dbtarget/LogonOption.h"

#include "dbtarget/CryptUtil.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    // Matches do not overlap, and the inserted text is never searched again, because the search
    // resumes after each match.
    size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

bool StoreBool(const std::string& key, const char* name) {
  auto v = TUserStore::Default().ReadValue(key, name);
  // A missing value reads as false, and so does a text that is neither a boolean word nor an
  // integer.
  return v ? TextToBool(*v, false) : false;
}

}  // namespace

bool TextToBool(std::string_view text, bool fallback) {
  std::string t = Trim(text);
  if (SameText(t, "True")) return true;
  if (SameText(t, "False")) return false;
  int64_t n = 0;
  // Integer texts such as BoolText's "-1" count as true when they are non-zero.
  if (!t.empty() && TryParseIniInteger(t, n)) return n != 0;
  return fallback;
}

std::string EncodeConnectionKeyName(std::string_view name) {
  // Backslashes are encoded first and decoded last. For example, "C:\data/x.db" becomes
  // "C:_$bslash$_data_$slash$_x.db".
  return ReplaceAll(ReplaceAll(name, "\\", "_$bslash$_"), "/", "_$slash$_");
}

std::string DecodeConnectionKeyName(std::string_view keyName) {
  return ReplaceAll(ReplaceAll(keyName, "_$slash$_", "/"), "_$bslash$_", "\\");
}

std::string TLogonOption::ItemKey(const std::string& itemName) const {
  return GetRegistryRoot() + "\\" + EncodeConnectionKeyName(itemName);
}

void TLogonOption::LoadFromRegistry(const std::string& itemName) {
  std::string key = ItemKey(itemName);
  TUserStore& store = TUserStore::Default();
  SavePassword = StoreBool(key, "Save Password");
  PasswordEncrypted = StoreBool(key, "PasswordEncrypted");
  std::string stored = store.ReadValue(key, "Password").value_or("");
  // When the flag is not set, the stored text is used as the password exactly as read.
  Password = (PasswordEncrypted && !stored.empty()) ? DecryptPassword(stored) : stored;
}

void TLogonOption::SaveToRegistry(const std::string& itemName) {
  std::string key = ItemKey(itemName);
  TUserStore& store = TUserStore::Default();
  store.WriteValue(key, "Save Password", BoolText(SavePassword));
  store.WriteValue(key, "PasswordEncrypted", BoolText(true));
  // With SavePassword false, an empty text is written, which replaces any password saved earlier
  // under this key.
  store.WriteValue(key, "Password", (SavePassword && !Password.empty()) ? EncryptPassword(Password) : "");
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  SavePassword = TextToBool(ini.ReadString(section, "SavePassword", ""), false);
  PasswordEncrypted = TextToBool(ini.ReadString(section, "PasswordEncrypted", ""), false);
  std::string stored = ini.ReadString(section, "Password", "");
  Password = (PasswordEncrypted && !stored.empty()) ? DecryptPassword(stored) : stored;
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "SavePassword", BoolText(SavePassword));
  ini.WriteString(section, "PasswordEncrypted", BoolText(true));
  // Unattended runs need the password whether or not the user keeps it in the list.
  ini.WriteString(section, "Password", Password.empty() ? std::string() : EncryptPassword(Password));
}

}  // namespace tabulon
