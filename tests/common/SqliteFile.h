// Reading and writing a database file the way another program would: straight
// through SQLite, past every layer of ours, so a test sees what is really stored.
#pragma once

#include <string>
#include <vector>

namespace tabulon::test {

using TRows = std::vector<std::vector<std::string>>;

// The first column of the first row as text ("" when there is no row, the value is
// NULL, or the file does not open). The file is opened for writing, as the next
// user of it would: a hot journal left by a killed writer is rolled back first.
std::string Query(const std::string& db, const std::string& sql);
// Runs the statements, ignoring their outcome (fixtures).
void Exec(const std::string& db, const std::string& sql);
// Every row, NULL as "<null>"; a statement that does not prepare gives one row
// "SQL error: <message>".
TRows Select(const std::string& db, const std::string& sql);

}  // namespace tabulon::test
