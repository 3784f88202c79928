// TSqliteDBLogonOption: the SQLite connection settings — the database file, its
// password and the Unicode switch — with the command-line keys "sqlite_database",
// "sqlite_password" and "sqlite_unicode".
#pragma once

#include <string>

#include "dbtarget/DBLogonOption.h"

namespace tabulon {

class TSqliteDBLogonOption : public TDBLogonOption {
 public:
  std::string Database;  // full path of the database file

  // "Please choose Sqlite file." when Database is empty; "File " + path +
  // " not exists." when there is no such file.
  bool Validate() override;
  void LoadFromRegistry(const std::string& itemName) override;
  void SaveToRegistry(const std::string& itemName) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  // Database <- "sqlite_database" (else "database"), Password <- "sqlite_password"
  // (else "password"), UseUnicode <- lower-cased "sqlite_unicode" (else "False"),
  // all trimmed.
  void LoadFromParams(const TNameValueList& params) override;
  // ' sqlite_database="…" sqlite_password="…" sqlite_unicode="…"'.
  std::string GetCmdLineParams() const override;

  void LoadFromConnection(const TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) override;
  std::string GetDBType() const override { return "Sqlite"; }
  // Provider options "Direct" = "True", "NativeDate" = "False".
  void PrepareConnection(TUniConnection& connection) override;
};

}  // namespace tabulon
