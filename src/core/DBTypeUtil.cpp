/*
 * Maps free-form database kind texts to the short kind names used in class names, maps kinds to
 * provider names, expands short tokens, and builds the "unit.class" name under which a kind's role
 * is registered. RoleClassName runs its kind through NormalizeDBType first.
 */
#include "core/DBTypeUtil.h"

#include "platform/Utf8.h"

namespace tabulon {

std::string NormalizeDBType(std::string_view text) {
  std::string lower = AsciiLower(text);
  static const std::pair<const char*, const char*> kinds[] = {
      {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"}};
  // The first needle found wins, so "Sqlite3 file" lowers to "sqlite3 file", matches "sqlite" and
  // gives "Sqlite". Text with no match comes back with its original case.
  for (const auto& [needle, kind] : kinds)
    if (lower.find(needle) != std::string::npos) return kind;
  return std::string(text);
}

std::string DBTypeToProviderName(std::string_view kind) {
  if (kind == "MsSql") return "SQL Server";
  if (kind == "Mysql") return "MySQL";
  if (kind == "Postgres") return "PostgreSQL";
  if (kind == "Sqlite") return "SQLite";
  return std::string(kind);
}

std::string ExpandDBTypeAbbrev(std::string_view token) {
  if (token == "My") return "Mysql";
  if (token == "Ora") return "Oracle";
  if (token == "PG") return "Postgres";
  if (token == "Sql") return "MsSql";
  if (token == "Mdb") return "Access";
  return std::string(token);
}

std::string RoleClassName(std::string_view kind, std::string_view role) {
  std::string k = NormalizeDBType(kind);
  // Kind "sqlite" with role "DBHelper" gives "USqliteDBHelper.TSqliteDBHelper"; the role is used
  // exactly as given.
  return "U" + k + std::string(role) + ".T" + k + std::string(role);
}

}  // namespace tabulon
