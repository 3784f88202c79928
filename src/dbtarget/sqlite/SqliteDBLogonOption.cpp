/*
 * Keeps the SQLite file path alongside the base logon settings and moves it between the user
 * store, INI files, command-line parameters and a live connection. Each load and save calls the
 * base class first, then handles the Database key itself. LoadFromConnection and ApplyToConnection
 * map Database, Password and UseUnicode directly between the option and the connection's fields
 * and specific options.
 */
#include "dbtarget/sqlite/SqliteDBLogonOption.h"

#include "dbtarget/UniConnection.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "platform/Utf8.h"

namespace tabulon {

bool TSqliteDBLogonOption::Validate() {
  // Clearing first means a passing check leaves no message from an earlier failure.
  ErrorMessage.clear();
  // The empty check comes before the existence check, so an empty path gets the "choose" message,
  // not a file-missing one.
  if (Database.empty()) {
    ErrorMessage = "Please choose Sqlite file.";
    return false;
  }
  if (!FileExists(Database)) {
    ErrorMessage = "File " + Database + " not exists.";
    return false;
  }
  return true;
}

void TSqliteDBLogonOption::LoadFromRegistry(const std::string& itemName) {
  TDBLogonOption::LoadFromRegistry(itemName);
  // A missing value reads as an empty path.
  Database = TUserStore::Default().ReadValue(ItemKey(itemName), "Database").value_or("");
}

void TSqliteDBLogonOption::SaveToRegistry(const std::string& itemName) {
  TDBLogonOption::SaveToRegistry(itemName);
  TUserStore::Default().WriteValue(ItemKey(itemName), "Database", Database);
}

void TSqliteDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  // A missing key reads as an empty path.
  Database = TMyIniFile(ExpandFileName(fileName)).ReadString(section, "Database", "");
}

void TSqliteDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TMyIniFile(fileName).WriteString(section, "Database", Database);
}

void TSqliteDBLogonOption::LoadFromParams(const TNameValueList& params) {
  // The sqlite_ key wins. The generic key is used only when the sqlite_ value is empty after
  // trimming. For example, sqlite_database=" " with database="a.db" gives "a.db".
  Database = Trim(params.Value("sqlite_database"));
  if (Database.empty()) Database = Trim(params.Value("database"));
  Password = Trim(params.Value("sqlite_password"));
  if (Password.empty()) Password = Trim(params.Value("password"));
  // The value is lower-cased after trimming. An empty result becomes "False".
  UseUnicode = AsciiLower(Trim(params.Value("sqlite_unicode")));
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TSqliteDBLogonOption::GetCmdLineParams() const {
  // Each value is placed between double quotes exactly as stored.
  return " sqlite_database=\"" + Database + "\" sqlite_password=\"" + Password + "\" sqlite_unicode=\"" +
         UseUnicode + "\"";
}

void TSqliteDBLogonOption::LoadFromConnection(const TUniConnection& connection) {
  Database = connection.Database;
  Password = connection.Password;
  // UseUnicode comes from the connection's specific options, the same key that ApplyToConnection
  // writes.
  UseUnicode = connection.SpecificOptions.Value("UseUnicode");
}

void TSqliteDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Database = Database;
  connection.Password = Password;
  // The encryption key option follows the password, so a key left from an earlier
  // logon never opens (or fails to open) this file.
  connection.SpecificOptions.SetValue("EncryptionKey", Password);
  connection.SpecificOptions.SetValue("UseUnicode", UseUnicode);
}

void TSqliteDBLogonOption::PrepareConnection(TUniConnection& connection) {
  connection.SpecificOptions.SetValue("Direct", "True");
  connection.SpecificOptions.SetValue("NativeDate", "False");
}

}  // namespace tabulon
