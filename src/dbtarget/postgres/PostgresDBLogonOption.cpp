/*
 * Moves PostgreSQL logon settings between the user store, session INI files, command-line
 * parameters and a TUniConnection. Store loads are lenient: a bad stored port becomes 0. INI and
 * parameter loads throw on a bad port and then run Validate. For parameters, a pg_uri is parsed by
 * libpq first and the single pg_ arguments then override its parts. Apart from the chmod guard,
 * none of the store, INI or argument writers here writes Password; only ApplyToConnection passes
 * it on.
 */
#include "dbtarget/postgres/PostgresDBLogonOption.h"

#include <libpq-fe.h>
#include <sys/stat.h>

#include "dbtarget/UniConnection.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "platform/Uri.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// Accepts only whole numbers 1 to 65535: "0", "70000" and "abc" fail. On failure port is left
// unchanged, which is why callers reset it to 0 first.
bool ReadPort(const std::string& text, int& port) {
  int64_t n = 0;
  if (!TryParseIniInteger(Trim(text), n) || n < 1 || n > 65535) return false;
  port = static_cast<int>(n);
  return true;
}

bool KnownSslMode(const std::string& mode) {
  for (const char* m : {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"})
    if (mode == m) return true;
  return false;
}

}  // namespace

// A port of 0 passes, since 0 means libpq's default, and an empty SSL mode is left to libpq.
bool TPostgresDBLogonOption::Validate() {
  ErrorMessage.clear();
  if (Port < 0 || Port > 65535) {
    ErrorMessage = "Port " + std::to_string(Port) + " is not a port number (1 to 65535).";
    return false;
  }
  if (!SSLMode.empty() && !KnownSslMode(SSLMode)) {
    ErrorMessage = "SSL mode \"" + SSLMode + "\" is not one of disable, allow, prefer, require, verify-ca, verify-full.";
    return false;
  }
  return true;
}

void TPostgresDBLogonOption::LoadFromRegistry(const std::string& itemName) {
  TDBLogonOption::LoadFromRegistry(itemName);
  TUserStore& store = TUserStore::Default();
  std::string key = ItemKey(itemName);
  Host = store.ReadValue(key, "Host").value_or("");
  // Resetting first means an unreadable stored port falls back to 0 instead of keeping the
  // previous value.
  Port = 0;
  ReadPort(store.ReadValue(key, "Port").value_or(""), Port);
  Database = store.ReadValue(key, "Database").value_or("");
  User = store.ReadValue(key, "User").value_or("");
  Schema = store.ReadValue(key, "Schema").value_or("");
  SSLMode = store.ReadValue(key, "SSLMode").value_or("");
  ApplicationName = store.ReadValue(key, "ApplicationName").value_or("");
}

void TPostgresDBLogonOption::SaveToRegistry(const std::string& itemName) {
  TDBLogonOption::SaveToRegistry(itemName);
  TUserStore& store = TUserStore::Default();
  std::string key = ItemKey(itemName);
  store.WriteValue(key, "Host", Host);
  store.WriteValue(key, "Port", Port > 0 ? std::to_string(Port) : std::string());
  store.WriteValue(key, "Database", Database);
  store.WriteValue(key, "User", User);
  store.WriteValue(key, "Schema", Schema);
  store.WriteValue(key, "SSLMode", SSLMode);
  store.WriteValue(key, "ApplicationName", ApplicationName);
}

void TPostgresDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  TMyIniFile ini(ExpandFileName(fileName));
  Host = Trim(ini.ReadString(section, "Host", ""));
  Port = 0;
  std::string port = Trim(ini.ReadString(section, "Port", ""));
  if (!port.empty() && !ReadPort(port, Port)) throw EError("Port \"" + port + "\" is not a port number (1 to 65535)");
  Database = Trim(ini.ReadString(section, "Database", ""));
  User = Trim(ini.ReadString(section, "User", ""));
  Schema = Trim(ini.ReadString(section, "Schema", ""));
  // The SSL mode is lowercased before Validate, so "Require" in a file is accepted as "require".
  SSLMode = AsciiLower(Trim(ini.ReadString(section, "SSLMode", "")));
  ApplicationName = Trim(ini.ReadString(section, "ApplicationName", ""));
  if (!Validate()) throw EError(ErrorMessage);
}

void TPostgresDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TMyIniFile ini(fileName);
  ini.WriteString(section, "Host", Host);
  ini.WriteString(section, "Port", Port > 0 ? std::to_string(Port) : std::string());
  ini.WriteString(section, "Database", Database);
  ini.WriteString(section, "User", User);
  ini.WriteString(section, "Schema", Schema);
  ini.WriteString(section, "SSLMode", SSLMode);
  ini.WriteString(section, "ApplicationName", ApplicationName);
  // A file that holds a password, even enciphered, is the owner's alone.
  struct stat st;
  // Masking with 0700 keeps only the owner's bits, so 0644 becomes 0600. If stat fails, the mode
  // is left as it is.
  if (!Password.empty() && ::stat(fileName.c_str(), &st) == 0) ::chmod(fileName.c_str(), st.st_mode & 0700);
}

void TPostgresDBLogonOption::LoadFromParams(const TNameValueList& params) {
  // Everything is cleared first, so no value from an earlier load survives into this one.
  Host.clear();
  Port = 0;
  Database.clear();
  User.clear();
  Password.clear();
  Schema.clear();
  SSLMode.clear();
  ApplicationName.clear();
  std::string uri = Trim(params.Value("pg_uri"));
  if (!uri.empty()) {
    char* error = nullptr;
    // PQconninfoParse reads URIs and keyword=value strings alike and answers an array ended by a
    // null keyword, in which options not given have a null val.
    PQconninfoOption* parts = PQconninfoParse(uri.c_str(), &error);
    if (!parts) {
      std::string why = error ? Trim(error) : std::string("out of memory");
      if (error) PQfreemem(error);
      // libpq quotes the URI it could not read, password and all. The search goes
      // on after each replacement: a URI without a password is its own replacement.
      const std::string shown = UriWithoutPassword(uri);
      for (size_t at = 0; (at = why.find(uri, at)) != std::string::npos; at += shown.size())
        why.replace(at, uri.size(), shown);
      throw EError("pg_uri \"" + UriWithoutPassword(uri) + "\" can not be read: " + why);
    }
    for (PQconninfoOption* o = parts; o->keyword; ++o) {
      if (!o->val) continue;
      std::string key = o->keyword, value = o->val;
      // hostaddr also lands in Host, so when both are given, the one later in libpq's array wins.
      if (key == "host" || key == "hostaddr") Host = value;
      else if (key == "port" && !ReadPort(value, Port)) {
        // The array is freed before throwing, since the throw would skip the free below.
        PQconninfoFree(parts);
        throw EError("pg_uri \"" + UriWithoutPassword(uri) + "\": port \"" + value + "\" is not a port number");
      } else if (key == "dbname") Database = value;
      else if (key == "user") User = value;
      else if (key == "password") Password = value;
      else if (key == "sslmode") SSLMode = value;
      else if (key == "application_name") ApplicationName = value;
    }
    PQconninfoFree(parts);
  }
  // A blank argument leaves the URI's value in place; a non-blank one replaces it.
  auto take = [&](const char* name, std::string& into) {
    std::string v = Trim(params.Value(name));
    if (!v.empty()) into = v;
  };
  take("pg_host", Host);
  take("pg_database", Database);
  take("pg_user", User);
  // The password is not trimmed, because blanks can be part of it.
  if (std::string p = params.Value("pg_password"); !p.empty()) Password = p;
  take("pg_schema", Schema);
  take("pg_sslmode", SSLMode);
  take("pg_appname", ApplicationName);
  // Lowercasing after both sources covers an SSL mode from the URI and one from pg_sslmode.
  SSLMode = AsciiLower(SSLMode);
  // pg_port is read last, so it overrides a port taken from the URI.
  if (std::string port = Trim(params.Value("pg_port")); !port.empty() && !ReadPort(port, Port))
    throw EError("pg_port \"" + port + "\" is not a port number (1 to 65535)");
  if (!Validate()) throw EError(ErrorMessage);
}

std::string TPostgresDBLogonOption::GetCmdLineParams() const {
  std::string out;
  auto put = [&](const char* name, const std::string& value) {
    if (!value.empty()) out += std::string(" ") + name + "=\"" + value + "\"";
  };
  put("pg_host", Host);
  // Port 0 is left out, so libpq's default applies again when the arguments are read back.
  put("pg_port", Port > 0 ? std::to_string(Port) : std::string());
  put("pg_database", Database);
  put("pg_user", User);
  put("pg_schema", Schema);
  put("pg_sslmode", SSLMode);
  put("pg_appname", ApplicationName);
  return out;
}

void TPostgresDBLogonOption::LoadFromConnection(const TUniConnection& connection) {
  Host = connection.Server;
  Port = connection.Port;
  Database = connection.Database;
  User = connection.Username;
  Password = connection.Password;
  // SpecificOptions carries the keys "Schema", "SSLMode" and "ApplicationName", which
  // TPgConnection reads.
  Schema = connection.SpecificOptions.Value("Schema");
  SSLMode = connection.SpecificOptions.Value("SSLMode");
  ApplicationName = connection.SpecificOptions.Value("ApplicationName");
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection& connection) {
  connection.Server = Host;
  connection.Port = Port;
  connection.Database = Database;
  connection.Username = User;
  connection.Password = Password;
  connection.SpecificOptions.SetValue("Schema", Schema);
  connection.SpecificOptions.SetValue("SSLMode", SSLMode);
  connection.SpecificOptions.SetValue("ApplicationName", ApplicationName);
}

}  // namespace tabulon
