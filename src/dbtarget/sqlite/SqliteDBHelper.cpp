/*
 * Builds SQLite SQL text. QuoteName picks bracket or double-quote quoting for each name.
 * GetUpsertSql joins quoted field names and the given value texts into INSERT OR REPLACE.
 * GetLimitSql appends a limit clause.
 */
#include "dbtarget/sqlite/SqliteDBHelper.h"

#include "platform/Errors.h"

namespace tabulon {

// size >= 3 rules out "[]". find(']', 1) must land on the last index, so no "]" comes earlier. For
// example, "[a]b]" finds 2, not 4, and gives false.
bool TSqliteDBHelper::IsBracketedIdentifier(const std::string& name) {
  return name.size() >= 3 && name.front() == '[' && name.back() == ']' &&
         name.find(']', 1) == name.size() - 1;
}

std::string TSqliteDBHelper::QuoteName(const std::string& name) const {
  if (name.find('\0') != std::string::npos) throw EError("A name can not contain a NUL character");
  if (IsBracketedIdentifier(name)) return name;
  // For example, "a b" becomes "[a b]".
  if (name.find(']') == std::string::npos) return "[" + name + "]";
  // For example, x]"y becomes "x]""y".
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string TSqliteDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& valueTexts,
                                          const std::vector<std::string>& fieldNames, const std::string&) const {
  std::string names, values;
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (i) {
      names += ",";
      values += ",";
    }
    names += QuoteName(fieldNames[i]);
    // Value texts go in as given, unquoted. Any texts beyond the number of field names are left
    // out.
    if (i < valueTexts.size()) values += valueTexts[i];
  }
  return "INSERT OR REPLACE INTO " + GetQualifiedName(schema, table) + " (" + names + ")\r\nVALUES (" + values + ")";
}

std::string TSqliteDBHelper::GetLimitSql(const std::string& sql, int count) const {
  // For example, "SELECT * FROM t" with 10 gives "SELECT * FROM t limit 10".
  return sql + " limit " + std::to_string(count);
}

}  // namespace tabulon
