// Database kind texts and the qualified class names of a kind's roles.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/RttiUtil.h"

namespace tabulon {

// Lower-cases the text and tests, in order, whether it contains "postgres",
// "sql server", "mysql", "sqlite", "dbf"; answers "Postgres", "MsSql", "Mysql",
// "Sqlite" or "DBF", or the text unchanged.
std::string NormalizeDBType(std::string_view text);
// "MsSql" -> "SQL Server", "Mysql" -> "MySQL", "Postgres" -> "PostgreSQL",
// "Sqlite" -> "SQLite"; any other kind unchanged (exact match).
std::string DBTypeToProviderName(std::string_view kind);
// "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql",
// "Mdb" -> "Access"; any other token unchanged (exact match).
std::string ExpandDBTypeAbbrev(std::string_view token);
// "U" + K + Role + ".T" + K + Role with K = NormalizeDBType(Kind).
std::string RoleClassName(std::string_view kind, std::string_view role);

// Creates the class of a kind's role and checks it is a T (see TRttiUtil::CastTo).
template <class T>
std::unique_ptr<T> CreateRoleObject(std::string_view kind, std::string_view role) {
  return TRttiUtil::CastTo<T>(TRttiUtil::CreateByName(RoleClassName(kind, role)));
}

// The same for a component role, created without owner.
template <class T>
std::unique_ptr<T> CreateRoleComponent(std::string_view kind, std::string_view role) {
  return TRttiUtil::CastTo<T>(TRttiUtil::CreateComponentByName(RoleClassName(kind, role), nullptr));
}

}  // namespace tabulon
