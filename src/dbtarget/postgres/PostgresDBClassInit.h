// The class registrations of the PostgreSQL kind, run among the start-up
// actions after SQLite's: the provider, logon option, helper, dictionary, table
// creator, writer and date parser, each by its role name.
#pragma once

namespace tabulon {

void RegisterPostgresDBClasses();

}  // namespace tabulon
