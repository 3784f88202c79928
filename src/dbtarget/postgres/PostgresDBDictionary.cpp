/*
 * Reads a PostgreSQL database's structure from pg_catalog through the TPgConnection behind the
 * dictionary's connection. Every table-scoped query embeds kRelation as a subquery and passes
 * schema and table as $1 and $2 parameters, so names are compared exactly and never spliced into
 * the SQL text. SchemaOr turns a blank schema into the session's schema. GetTableInfo fills the
 * columns first, then hands the same TTableInfo to GetIndexes and GetConstraints, each of which
 * resolves the relation again by name. Result cells are read by position, with NULLs replaced by
 * fixed defaults.
 */
#include "dbtarget/postgres/PostgresDBDictionary.h"

#include "dbtarget/LogonOption.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/postgres/PostgreSQLUniProvider.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// The relation of schema.table, by exact names (the names the user gave, not
// folded: the server keeps mixed-case names only when they were quoted).
const char* kRelation =
    "SELECT c.oid FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = $1 AND c.relname = $2";

// Collects column c of every row, skipping rows too short to have it and NULL cells; for rows
// ["a", NULL] and ["b", "x"] with c = 1 the answer is just ["x"].
std::vector<std::string> Column(const TUniServerResult& r, size_t c = 0) {
  std::vector<std::string> out;
  for (const auto& row : r.Rows)
    if (c < row.size() && row[c]) out.push_back(*row[c]);
  return out;
}

}  // namespace

// The cast yields nullptr when the connection has no open session or its session belongs to
// another provider, and then this throws rather than dereferencing it.
TPgConnection& TPostgresDBDictionary::Session() const {
  auto* s = dynamic_cast<TPgConnection*>(Conn().ServerSession());
  if (!s) throw EError("The dictionary's connection is not an open PostgreSQL connection");
  return *s;
}

// A blank schema such as "  " trims to empty and gives the session's schema; " sales " becomes
// "sales".
std::string TPostgresDBDictionary::SchemaOr(const std::string& schema) {
  std::string s = Trim(schema);
  return s.empty() ? GetDefaultSchema() : s;
}

std::string TPostgresDBDictionary::GetDefaultSchema() { return Session().Schema(); }

// In SQL the pattern reads 'pg\_%', where the backslash makes the underscore literal: pg_catalog
// and pg_toast are left out, while a schema named "pgdata" is kept.
std::vector<std::string> TPostgresDBDictionary::GetSchemas() {
  TUniServerResult r;
  Session().Query(
      "SELECT nspname FROM pg_catalog.pg_namespace WHERE nspname NOT LIKE 'pg\\_%' AND nspname <> "
      "'information_schema' ORDER BY nspname",
      r);
  return Column(r);
}

// Relkind 'r' and 'p' are ordinary and partitioned tables; an unknown schema simply gives an empty
// list.
std::vector<std::string> TPostgresDBDictionary::GetTables(const std::string& schema) {
  TUniServerResult r;
  Session().QueryParams(
      "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') ORDER BY c.relname",
      {SchemaOr(schema)}, r);
  return Column(r);
}

// Relkind 'v' and 'm' are views and materialized views.
std::vector<std::string> TPostgresDBDictionary::GetViews(const std::string& schema) {
  TUniServerResult r;
  Session().QueryParams(
      "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = $1 AND c.relkind IN ('v', 'm') ORDER BY c.relname",
      {SchemaOr(schema)}, r);
  return Column(r);
}

// When the table is not found the kRelation subquery yields NULL, no attribute matches and the
// list is empty; attnum > 0 skips system columns, and ordering by attnum keeps the definition
// order.
TNameValueList TPostgresDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  TLog::Global().Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  TUniServerResult r;
  Session().QueryParams(
      std::string("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
                  "WHERE a.attrelid = (") +
          kRelation + ") AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
      {SchemaOr(schema), table}, r);
  TNameValueList types;
  for (const auto& row : r.Rows) types.Put(row[0].value_or(""), row[1].value_or(""));
  return types;
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TLog::Global().Info("TDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>(schema, table);
  TUniServerResult r;
  Session().QueryParams(
      std::string("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                  "pg_catalog.pg_get_expr(d.adbin, d.adrelid), a.attidentity "
                  "FROM pg_catalog.pg_attribute a LEFT JOIN pg_catalog.pg_attrdef d "
                  "ON d.adrelid = a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = (") +
          kRelation + ") AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
      {SchemaOr(schema), table}, r);
  // Column 2 is the server's boolean text 't' or 'f'; column 3 is the default expression, NULL
  // when there is none.
  for (const auto& row : r.Rows) {
    std::string name = row[0].value_or("");
    std::string def = row[3].value_or("");
    info->FieldNames.push_back(name);
    info->FieldTypes.Put(name, row[1].value_or(""));
    info->NotNulls.Put(name, BoolText(row[2].value_or("f") == "t"));
    info->DefaultValues.Put(name, def);
    // attidentity is empty for ordinary columns; a default starting with "nextval(" marks a serial
    // column, which counts as auto-increment too (rfind at 0 is a prefix test).
    bool identity = !row[4].value_or("").empty();
    if (identity || def.rfind("nextval(", 0) == 0) info->AutoIncrements.Put(name, BoolText(true));
  }
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

// The primary key's index is left out here because GetConstraints reports it; string_agg lists the
// columns in index key order, for example "last,first".
void TPostgresDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniServerResult r;
  Session().QueryParams(
      std::string("SELECT i.relname, x.indisunique, "
                  "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(x.indkey) WITH ORDINALITY k(attnum, n) "
                  "JOIN pg_catalog.pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum) "
                  "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                  "WHERE x.indrelid = (") +
          kRelation + ") AND NOT x.indisprimary ORDER BY i.relname",
      {SchemaOr(schema), table}, r);
  for (const auto& row : r.Rows) {
    std::string name = row[0].value_or("");
    info.IndexKinds.Put(name, row[1].value_or("f") == "t" ? "UNIQUE" : "NON_UNIQUE");
    info.Indexes.Put(name, row[2].value_or(""));  // an expression index has no column names
  }
}

// Each primary key column maps to its 1-based position from WITH ORDINALITY, as text: a key (b, a)
// gives b = "1" and a = "2". A table without a primary key leaves PrimaryKeys untouched.
void TPostgresDBDictionary::GetConstraints(const std::string& schema, const std::string& table, TTableInfo& info) {
  TUniServerResult r;
  Session().QueryParams(
      std::string("SELECT a.attname, k.n FROM pg_catalog.pg_index x "
                  "CROSS JOIN unnest(x.indkey) WITH ORDINALITY k(attnum, n) "
                  "JOIN pg_catalog.pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                  "WHERE x.indrelid = (") +
          kRelation + ") AND x.indisprimary ORDER BY k.n",
      {SchemaOr(schema), table}, r);
  for (const auto& row : r.Rows) info.PrimaryKeys.Put(row[0].value_or(""), row[1].value_or("-1"));
}

// Reads only the primary key into a scratch TTableInfo; its names come in key order because
// GetConstraints orders by position.
std::vector<std::string> TPostgresDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                                    const std::string& table) {
  TTableInfo info(schema, table);
  GetConstraints(schema, table, info);
  std::vector<std::string> fields;
  for (size_t i = 0; i < info.PrimaryKeys.Count(); ++i) fields.push_back(info.PrimaryKeys.Name(i));
  if (!fields.empty()) return fields;
  // No primary key: the base class chooses from the other unique indexes.
  return TDBDictionary::GetUniqueIndexFields(schema, table);
}

bool TPostgresDBDictionary::HasUniqueKey(const std::string& schema, const std::string& table, const std::string& key) {
  TUniServerResult r;
  // Unique indexes that are not partial and not on expressions: what ON CONFLICT
  // (key) can use, and what finds one row by the key.
  Session().QueryParams(
      std::string("SELECT (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(x.indkey) WITH ORDINALITY "
                  "k(attnum, n) JOIN pg_catalog.pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum), "
                  "x.indnkeyatts FROM pg_catalog.pg_index x WHERE x.indrelid = (") +
          kRelation + ") AND x.indisunique AND x.indpred IS NULL AND x.indexprs IS NULL",
      {SchemaOr(schema), table}, r);
  // With a blank key, any usable unique index answers true, including the primary key's, which is
  // unique as well.
  if (Trim(key).empty()) return !r.Rows.empty();
  // Only indexes with exactly one key column count, and the name must match the trimmed key
  // exactly: " id " matches ("id", "1"), while a two-column index ("id,ts", "2") does not.
  for (const auto& row : r.Rows)
    if (row[1].value_or("") == "1" && row[0].value_or("") == Trim(key)) return true;
  return false;
}

}  // namespace tabulon
