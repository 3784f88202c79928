// The database target's readers of outside text: stored passwords, SQL scanned
// for parameters and macros, declared types, table definitions — and the promise
// that a quoted name is always exactly one identifier: a table created under any
// name holds that name and nothing else runs.
// Input: three texts separated by 0x01 bytes (name, type, default).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbtarget/CryptUtil.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/sqlite/SqliteDBDictionary.h"
#include "dbtarget/sqlite/SqliteDBHelper.h"
#include "dbtarget/sqlite/SqliteTableCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "dbtarget/UniScript.h"
#include "platform/Errors.h"

using namespace tabulon;

namespace {

TUniConnection& Db() {
  static TUniConnection* c = [] {
    auto* conn = new TUniConnection();
    conn->ProviderName = "SQLite";
    conn->Database = ":memory:";
    conn->Connect();
    return conn;
  }();
  return *c;
}

int64_t Count(const std::string& sql) {
  TUniQuery q(&Db());
  q.SetSQL(sql);
  q.Open();
  return q.AsInteger(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  for (size_t i = 0, p = 0; i < all.size() && p < 3; ++i) {
    if (all[i] == '\x01') ++p;
    else if (p < 3) parts[p] += all[i];
  }
  const std::string& name = parts[0];

  try {
    std::string plain = DecryptPassword(all, "58213");
    (void)plain;
  } catch (const EError&) {
  }
  ParseParamNames(all);
  ParseMacroNames(all);
  DeclaresAutoIncrement(all);
  SplitDeclaredType(std::string(all));
  TUniScript script;
  script.SetSQL(all);
  for (const auto& m : script.Macros()) script.SetMacro(m, "v");
  script.ExpandedSQL();

  if (name.find('\0') != std::string::npos) return 0;
  TSqliteDBHelper helper;
  std::string quoted = helper.QuoteName(name);
  // One statement, creating exactly the named table.
  bool bracketed = TSqliteDBHelper::IsBracketedIdentifier(name);
  std::string expected = bracketed ? name.substr(1, name.size() - 2) : name;
  TUniQuery create(&Db());
  create.SetSQL("create table " + quoted + " (x)");
  try {
    create.ExecSQL();
  } catch (const EDatabaseError&) {
    // The engine may refuse a name ("sqlite_…" is reserved); then nothing ran.
    if (Count("select count(*) from sqlite_master") != 0) __builtin_trap();
    return 0;
  }
  {
    TUniQuery q(&Db());
    q.SetSQL("select name from sqlite_master");
    q.Open();
    if (q.Eof() || q.AsString(0) != expected) __builtin_trap();
    q.Next();
    if (!q.Eof()) __builtin_trap();
  }
  Db().ExecSQL("drop table " + quoted);

  // A designed table: either refused before anything runs, or one statement.
  TSqliteTableCreator creator;
  TTableInfo info("", name);
  if (name.find('=') == std::string::npos) info.AddField(name, parts[1], false, !parts[2].empty(), false, parts[2]);
  info.AddField("second", "TEXT");
  info.AddIndex(name, name, true);
  creator.SetTableInfo(&info);
  try {
    creator.Build();
  } catch (const EError&) {
    if (Count("select count(*) from sqlite_master") != 0) __builtin_trap();
    return 0;
  }
  TUniQuery q(&Db());
  q.SetSQL(creator.CreateSql);
  try {
    q.ExecSQL();
  } catch (const EDatabaseError& e) {
    if (std::string_view(e.what()).find("more than one statement") != std::string_view::npos) __builtin_trap();
  }
  if (Count("select count(*) from sqlite_master where type = 'table'") > 1) __builtin_trap();
  Db().ExecSQL("drop table if exists " + creator.GetQuotedTableName());
  creator.NormalizeFieldName(name);
  creator.CheckTableName(name);
  return 0;
}
