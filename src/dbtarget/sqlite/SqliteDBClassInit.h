// The start-up registration of the SQLite database classes in the class registry,
// in this order: the provider, the logon option, the table creator, the helper and
// the dictionary (the logon dialog registers itself with the desktop).
#pragma once

namespace tabulon {

void RegisterSqliteDBClasses();

}  // namespace tabulon
