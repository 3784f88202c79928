// TPostgresDBLogonOption: the PostgreSQL connection settings — host, port,
// database, user, password, schema, SSL mode and application name — from the
// command line ("pg_host", "pg_port", "pg_database", "pg_user", "pg_password",
// "pg_schema", "pg_sslmode", "pg_appname", or one "pg_uri=postgresql://…"), from a
// logon section of a session file ("DBType=Postgres" and the keys "Host",
// "Port", "Database", "User", "Schema", "SSLMode", "ApplicationName"; the
// password enciphered as every saved password is) and from the saved
// connections. Whatever is left empty is left to libpq's environment and files
// (PGHOST, PGPASSWORD, PGSERVICE, ~/.pgpass).
#pragma once

#include <string>

#include "dbtarget/DBLogonOption.h"

namespace tabulon {

class TPostgresDBLogonOption : public TDBLogonOption {
 public:
  std::string Host;
  int Port = 0;  // 0: libpq's default (PGPORT, else 5432)
  std::string Database;
  std::string User;
  std::string Schema;   // empty: the first schema of the server's search path
  std::string SSLMode;  // libpq's words: disable, allow, prefer, require, verify-ca, verify-full
  std::string ApplicationName;

  // A port outside 1..65535 or an SSL mode libpq does not know.
  bool Validate() override;
  void LoadFromRegistry(const std::string& itemName) override;
  void SaveToRegistry(const std::string& itemName) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  // The "pg_…" arguments; "pg_uri" is read first and the single arguments win
  // over its parts. A URI or port that cannot be read fails with a message that
  // names it without its password.
  void LoadFromParams(const TNameValueList& params) override;
  // The settings as "pg_…" arguments; the password is left out (libpq's
  // PGPASSWORD or ~/.pgpass keep it out of the process list).
  std::string GetCmdLineParams() const override;

  void LoadFromConnection(const TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) override;
  std::string GetDBType() const override { return "Postgres"; }
};

}  // namespace tabulon
