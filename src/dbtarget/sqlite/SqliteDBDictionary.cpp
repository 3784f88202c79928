/*
 * Answers catalogue questions for SQLite on top of the shared dictionary. Primary keys come from
 * table_info. The auto-increment flag comes from a sqlite_sequence row or, failing that, from
 * scanning the table's stored CREATE TABLE text with DeclaresAutoIncrement. The table list drops
 * sqlite_sequence. GetConstraints and GetUniqueIndexFields both read columns through
 * CatalogColumns on Conn().
 */
#include "dbtarget/sqlite/SqliteDBDictionary.h"

#include <algorithm>

#include "dbtarget/LogonOption.h"
#include "dbtarget/sqlite/SqlStatement.h"
#include "dbtarget/sqlite/SqliteCatalog.h"
#include "log/Log.h"
#include "platform/Utf8.h"

namespace tabulon {

// Walks the text once, skipping quoted spans, line comments and block comments, and compares each
// run of word characters with AUTOINCREMENT using SameText. For example, "id INTEGER PRIMARY KEY
// AUTOINCREMENT" gives true, while "\"AUTOINCREMENT\" TEXT" gives false because the quoted span is
// skipped.
bool DeclaresAutoIncrement(std::string_view sql) {
  size_t i = 0, n = sql.size();
  // Bytes at or above 0x80 count as word characters. A word glued to non-ASCII letters therefore
  // stays one word and does not match.
  auto isWord = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  while (i < n) {
    char c = sql[i];
    // A doubled quote inside a literal just ends one span and opens the next. For example, 'it''s'
    // is still skipped as a whole.
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      ++i;
      while (i < n && sql[i] != close) ++i;
      // Steps past the closing character. With an unterminated span, i reaches n+1 and the outer
      // loop ends.
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      while (i < n && sql[i] != '\n') ++i;
    } else if (sql.compare(i, 2, "/*") == 0) {
      size_t end = sql.find("*/", i + 2);
      // An unterminated block comment runs to the end of the text.
      i = end == std::string_view::npos ? n : end + 2;
    } else if (isWord(c)) {
      size_t start = i;
      while (i < n && isWord(sql[i])) ++i;
      if (SameText(sql.substr(start, i - start), "AUTOINCREMENT")) return true;
    } else {
      ++i;
    }
  }
  return false;
}

void TSqliteDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
  TLog::Global().Info("TSqliteDBDictionary.GetConstraints: " + schema + "." + table);
  // lastKey holds the last key column in table order. With a composite key, any auto-increment
  // flag goes to that column.
  std::string lastKey;
  for (const auto& c : CatalogColumns(Conn(), table)) {
    if (c.PrimaryKeyPosition == 0) continue;
    info.PrimaryKeys.Put(c.Name, std::to_string(c.PrimaryKeyPosition));
    lastKey = c.Name;
  }
  // A table without a primary key gets no auto-increment check at all.
  if (lastKey.empty()) return;
  bool autoIncrement = false;
  try {
    // A row here means the table was declared AUTOINCREMENT and has had at least one insert.
    TSqlStatement st(Conn(), "SELECT COUNT(1) c FROM sqlite_sequence WHERE name = :name");
    st.BindText(1, table);
    autoIncrement = st.Step() && st.Int64(0) > 0;
  } catch (const std::exception& e) {
    // No sqlite_sequence table until the first AUTOINCREMENT table exists.
    TLog::Global().Info(std::string("TSqliteDBDictionary.GetConstraints: ") + e.what());
  }
  if (!autoIncrement) {
    // A table declared AUTOINCREMENT has no sqlite_sequence row before its first
    // insert; its definition says it all the same.
    TSqlStatement st(Conn(), "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :name");
    st.BindText(1, table);
    autoIncrement = st.Step() && DeclaresAutoIncrement(st.Text(0));
  }
  // Only the single column in lastKey is marked, with the text BoolText(true).
  if (autoIncrement) info.AutoIncrements.Put(lastKey, BoolText(true));
}

std::vector<std::string> TSqliteDBDictionary::GetTables(const std::string& schema) {
  std::vector<std::string> tables = TUniDBDictionary::GetTables(schema);
  // Only the exact lower-case name "sqlite_sequence" is removed from the list the base class
  // returns.
  tables.erase(std::remove(tables.begin(), tables.end(), "sqlite_sequence"), tables.end());
  return tables;
}

// Only primary-key columns are reported, in table order rather than key position. A table without
// a primary key, or no such table, gives an empty list.
std::vector<std::string> TSqliteDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                                  const std::string& table) {
  TLog::Global().Info("TSqliteDBDictionary.GetUniqueIndexFields: " + schema + "." + table);
  std::vector<std::string> fields;
  for (const auto& c : CatalogColumns(Conn(), table))
    if (c.PrimaryKeyPosition != 0) fields.push_back(c.Name);
  return fields;
}

}  // namespace tabulon
