/*
 * Builds PostgreSQL SQL text for the shared helper: quoted names, upserts through ON CONFLICT,
 * LIMIT clauses, and the bytea column type in place of bit strings.
 */
#include "dbtarget/postgres/PostgresDBHelper.h"

#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {

// Doubling each inner quote turns a"b into "a""b".
std::string TPostgresDBHelper::QuoteName(const std::string& name) const {
  if (name.find('\0') != std::string::npos) throw EError("A name can not contain a NUL character");
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// For fields {id, name}, values {1, 'x'} and key id this yields INSERT INTO … ("id","name") VALUES
// (1,'x') ON CONFLICT ("id") DO UPDATE SET "name"=EXCLUDED."name". The key is matched
// case-insensitively.
std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& valueTexts,
                                            const std::vector<std::string>& fieldNames,
                                            const std::string& keyField) const {
  std::string names, values, sets;
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (i) {
      names += ",";
      values += ",";
    }
    names += QuoteName(fieldNames[i]);
    if (i < valueTexts.size()) values += valueTexts[i];
    if (SameText(fieldNames[i], keyField)) continue;
    if (!sets.empty()) sets += ",";
    sets += QuoteName(fieldNames[i]) + "=EXCLUDED." + QuoteName(fieldNames[i]);
  }
  return "INSERT INTO " + GetQualifiedName(schema, table) + " (" + names + ")\r\nVALUES (" + values +
         ")\r\nON CONFLICT (" + QuoteName(keyField) + ") " + (sets.empty() ? "DO NOTHING" : "DO UPDATE SET " + sets);
}

// The prefix test runs on the trimmed, lowercased type, so " BIT(8)" becomes bytea.
void TPostgresDBHelper::AdjustFieldTypes(TNameValueList& fieldTypes) const {
  for (size_t i = 0; i < fieldTypes.Count(); ++i)
    if (AsciiLower(Trim(fieldTypes.ValueFromIndex(i))).rfind("bit(", 0) == 0) fieldTypes.SetValue(fieldTypes.Name(i), "bytea");
}

// The count is appended as is, so sql must not end with a ";".
std::string TPostgresDBHelper::GetLimitSql(const std::string& sql, int count) const {
  return sql + " LIMIT " + std::to_string(count);
}

}  // namespace tabulon
