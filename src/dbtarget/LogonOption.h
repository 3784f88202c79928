// TLogonOption: the password part of a database's connection settings, saved in
// the per-user store (the recent-connections list) and in logon sections of ini
// files; the kind-specific options derive from it (DBLogonOption.h).
#pragma once

#include <string>
#include <string_view>

#include "core/RttiUtil.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TLogonOption : public TObject {
 public:
  std::string Password;  // plain text in memory; never logged
  bool SavePassword = false;
  bool PasswordEncrypted = false;  // set while loading
  std::string ErrorMessage;        // set by a failing Validate

  // The store key of the saved-connection list.
  virtual std::string GetRegistryRoot() const = 0;
  // Checks the settings; on failure sets ErrorMessage and answers false.
  virtual bool Validate() = 0;
  // The saved connection ItemName (a connection name as shown, e.g. a file path).
  // A stored password that is not hexadecimal fails with "Error: not a Hex String".
  virtual void LoadFromRegistry(const std::string& itemName);
  virtual void SaveToRegistry(const std::string& itemName);
  // A logon section of an ini file (e.g. "TargetDB" of a session file).
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  virtual void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string GetTypeName() const = 0;
  // Command-line name=value arguments (names without regard to case, first wins).
  virtual void LoadFromParams(const TNameValueList& params) = 0;
  // The settings as command-line arguments (the password in plain text).
  virtual std::string GetCmdLineParams() const = 0;
  virtual std::string Describe() const { return std::string(); }

  // The store key of one saved connection: the root + "\" + the encoded name.
  std::string ItemKey(const std::string& itemName) const;
};

// Boolean texts: "True"/"False" in any case, or an integer (non-zero is true);
// anything else answers `fallback`.
bool TextToBool(std::string_view text, bool fallback);
// "-1" or "0", as the system writes booleans into files and the store.
inline const char* BoolText(bool value) { return value ? "-1" : "0"; }

// Saved-connection names as store key names: the store splits keys at "\" and "/",
// so a file path's separators are written as "_$slash$_" ("/") and "_$bslash$_"
// ("\") and turned back when the list is read.
std::string EncodeConnectionKeyName(std::string_view name);
std::string DecodeConnectionKeyName(std::string_view keyName);

}  // namespace tabulon
