/*
 * Moves logon settings between TLogonOption's storage, the user store and ini files, adding the
 * Unicode switch and the SSH tunnel keys after the base class's own keys. SSH keys are read and
 * written only while UseSSH is set. Passwords are saved encrypted, with the flag set, and
 * decrypted on load only when that flag is set. The list of saved connections and the last
 * connection per role live under a root path built from the kind.
 */
#include "dbtarget/DBLogonOption.h"

#include "dbtarget/CryptUtil.h"
#include "dbtarget/UniConnection.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// A missing value and an unreadable text both give false.
bool StoreBool(const std::string& key, const char* name) {
  auto v = TUserStore::Default().ReadValue(key, name);
  return v ? TextToBool(*v, false) : false;
}

// UseUnicode is kept as text, so a read boolean is turned back into "True" or "False".
std::string BoolWord(bool v) { return v ? "True" : "False"; }

}  // namespace

void TSSHConnectionOption::LoadFromRegistry(const std::string& key) {
  TUserStore& store = TUserStore::Default();
  SSHHost = store.ReadValue(key, "SSHHost").value_or("");
  // A missing port reads as "22"; text that does not parse, e.g. "abc", also gives 22.
  int64_t port = 22;
  SSHPort = TryParseIniInteger(store.ReadValue(key, "SSHPort").value_or("22"), port) ? static_cast<int>(port) : 22;
  SSHUserName = store.ReadValue(key, "SSHUserName").value_or("");
  SSHSavePassword = StoreBool(key, "SSHSavePassword");
  SSHPasswordEncrypted = StoreBool(key, "SSHPasswordEncrypted");
  std::string stored = store.ReadValue(key, "SSHPassword").value_or("");
  // A stored password is decrypted only when the encrypted flag is set and the text is not empty;
  // otherwise it is used as stored.
  SSHPassword = (SSHPasswordEncrypted && !stored.empty()) ? DecryptPassword(stored) : stored;
}

void TSSHConnectionOption::SaveToRegistry(const std::string& key) const {
  TUserStore& store = TUserStore::Default();
  store.WriteValue(key, "SSHHost", SSHHost);
  store.WriteValue(key, "SSHPort", std::to_string(SSHPort));
  store.WriteValue(key, "SSHUserName", SSHUserName);
  store.WriteValue(key, "SSHSavePassword", BoolText(SSHSavePassword));
  // The flag is always written as true because the password below is written encrypted or empty.
  // Here the password is kept only when saving is allowed and it is not empty.
  store.WriteValue(key, "SSHPasswordEncrypted", BoolText(true));
  store.WriteValue(key, "SSHPassword",
                   (SSHSavePassword && !SSHPassword.empty()) ? EncryptPassword(SSHPassword) : "");
}

void TSSHConnectionOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  SSHHost = ini.ReadString(section, "SSHHost", "");
  SSHPort = static_cast<int>(ini.ReadInteger(section, "SSHPort", 22));
  SSHUserName = ini.ReadString(section, "SSHUserName", "");
  SSHSavePassword = TextToBool(ini.ReadString(section, "SSHSavePassword", ""), false);
  SSHPasswordEncrypted = TextToBool(ini.ReadString(section, "SSHPasswordEncrypted", ""), false);
  std::string stored = ini.ReadString(section, "SSHPassword", "");
  SSHPassword = (SSHPasswordEncrypted && !stored.empty()) ? DecryptPassword(stored) : stored;
}

void TSSHConnectionOption::SaveToIni(const std::string& fileName, const std::string& section) const {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "SSHHost", SSHHost);
  ini.WriteString(section, "SSHPort", std::to_string(SSHPort));
  ini.WriteString(section, "SSHUserName", SSHUserName);
  ini.WriteString(section, "SSHSavePassword", BoolText(SSHSavePassword));
  ini.WriteString(section, "SSHPasswordEncrypted", BoolText(true));
  // The ini form encrypts any non-empty password, whatever SSHSavePassword says.
  ini.WriteString(section, "SSHPassword", SSHPassword.empty() ? std::string() : EncryptPassword(SSHPassword));
}

TDBLogonOption::TDBLogonOption() : sshOption_(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

std::string TDBLogonOption::GetRegistryRoot() const {
  std::string type = GetDBType();
  // Two display names are shortened for the key path, "PostgreSQL" to "Postgres" and "SQL Server"
  // to "SqlServer"; the root ends in the type followed by "List".
  if (type == "PostgreSQL") type = "Postgres";
  if (type == "SQL Server") type = "SqlServer";
  return "Software\\Quillbrook\\" + type + "List";
}

void TDBLogonOption::LoadFromRegistry(const std::string& itemName) {
  TLogonOption::LoadFromRegistry(itemName);
  std::string key = ItemKey(itemName);
  // A missing key gives "False", replacing the default "True".
  UseUnicode = BoolWord(StoreBool(key, "UseUnicode"));
  UseSSH = StoreBool(key, "UseSSH");
  if (UseSSH) sshOption_->LoadFromRegistry(key);
}

void TDBLogonOption::SaveToRegistry(const std::string& itemName) {
  TLogonOption::SaveToRegistry(itemName);
  std::string key = ItemKey(itemName);
  TUserStore& store = TUserStore::Default();
  // The text is normalized before it is stored, e.g. "true" from the command line is written as
  // BoolText(true).
  store.WriteValue(key, "UseUnicode", BoolText(TextToBool(UseUnicode, false)));
  store.WriteValue(key, "UseSSH", BoolText(UseSSH));
  if (UseSSH) sshOption_->SaveToRegistry(key);
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TLogonOption::LoadFromIni(fileName, section);
  // The expanded path is used here and passed to the SSH option, while the base class gets the
  // name as given.
  std::string file = ExpandFileName(fileName);
  TMyIniFile ini(file);
  UseUnicode = BoolWord(TextToBool(ini.ReadString(section, "UseUnicode", ""), false));
  UseSSH = TextToBool(ini.ReadString(section, "UseSSH", ""), false);
  if (UseSSH) sshOption_->LoadFromIni(file, section);
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TLogonOption::SaveToIni(fileName, section);
  TMyIniFile ini(fileName);
  ini.WriteString(section, "UseUnicode", BoolText(TextToBool(UseUnicode, false)));
  ini.WriteString(section, "UseSSH", BoolText(UseSSH));
  // DBType is written only in the ini form; the registry save writes no kind here.
  ini.WriteString(section, "DBType", GetDBType());
  if (UseSSH) sshOption_->SaveToIni(fileName, section);
}

std::string TDBLogonOption::Describe() const {
  // UseSSH appears in BoolText form, and UseUnicode as its stored text.
  return "DBType: " + GetDBType() + ", UseSSH: " + BoolText(UseSSH) + ", UseUnicode: " + UseUnicode;
}

// Both logon moves forward to the kind's own connection methods.
void TDBLogonOption::LoadFromLogon(const TUniConnection& connection) { LoadFromConnection(connection); }

void TDBLogonOption::ApplyToLogon(TUniConnection& connection) { ApplyToConnection(connection); }

std::string TDBLogonOption::GetConnectionName(const TUniConnection& connection) const {
  return ConnectionDisplayName(connection);
}

// Example: user "sa", server "db", port 5432 and database "x" give "sa@db:5432:x". A server with
// an empty database gives "db:", which is trimmed to "db". A port of zero or less is left out.
std::string ConnectionDisplayName(const TUniConnection& connection) {
  std::string name;
  if (!connection.Username.empty()) name += connection.Username + "@";
  if (!connection.Server.empty()) name += connection.Server + ":";
  if (connection.Port > 0) name += std::to_string(connection.Port) + ":";
  name += connection.Database;
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::vector<std::string> TDBLogonOption::GetSavedConnectionNames() const {
  std::vector<std::string> names;
  for (const auto& key : TUserStore::Default().SubKeys(GetRegistryRoot()))
    if (key != "LastTime") names.push_back(DecodeConnectionKeyName(key));
  return names;
}

std::string TDBLogonOption::GetLastConnection(const std::string& role) const {
  // Example: role "Source" reads "LastSourceServer"; a missing value gives an empty name.
  return TUserStore::Default().ReadValue(GetRegistryRoot(), "Last" + role + "Server").value_or("");
}

void TDBLogonOption::SetLastConnection(const std::string& role, const std::string& connectionName) const {
  TUserStore::Default().WriteValue(GetRegistryRoot(), "Last" + role + "Server", connectionName);
}

}  // namespace tabulon
