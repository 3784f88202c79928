// SQL script splitting (TUniScript) on an in-memory database. Property: a script
// of INSERT statements, each holding a text of arbitrary bytes as a literal, with
// separators, blank lines, comments and DEFINE lines between them, runs exactly
// those statements in order: the table holds exactly those texts. Arbitrary bytes
// as a script run statement by statement or stop with the database's message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "dbtarget/UniScript.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace {

using namespace tabulon;

TUniConnection& Connection() {
  static TUniConnection* c = [] {
    auto* conn = new TUniConnection;
    conn->ProviderName = "SQLite";
    conn->Database = ":memory:";
    conn->SpecificOptions.SetValue("ForceCreateDatabase", "True");
    conn->Connect();
    return conn;
  }();
  return *c;
}

std::string Literal(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

void Statements(const uint8_t* data, size_t size) {
  static const char* const separators[] = {";\n", ";", " ;\r\n\r\n", ";-- done; next\n", ";/* a; b */\n",
                                           ";\nDEFINE x = 1\n", ";\n\n-- a comment\n"};
  std::vector<std::string> values(1);
  std::vector<size_t> seps;
  for (size_t i = 0; i < size && values.size() <= 20; ++i) {
    if (data[i] == 0xFF) {
      values.emplace_back();
      seps.push_back(i + 1 < size ? data[i + 1] : 0);
    } else {
      values.back() += data[i] == 0 ? '0' : static_cast<char>(data[i]);
    }
  }
  for (auto& v : values)
    if (!IsValidUtf8(v)) v = "?";  // the database keeps texts as UTF-8
  std::string script = "-- load\n";
  for (size_t i = 0; i < values.size(); ++i) {
    script += "insert into t (v) values (" + Literal(values[i]) + ")";
    script += i < seps.size() ? separators[seps[i] % std::size(separators)] : ";";
  }
  TUniConnection& c = Connection();
  c.ExecSQL("drop table if exists t");
  c.ExecSQL("create table t (v text)");
  TUniScript s(&c);
  s.SetSQL(script);
  s.Execute();
  if (s.StatementsRun() != static_cast<int>(values.size())) __builtin_trap();
  TUniQuery q(&c);
  q.SetSQL("select v from t order by rowid");
  q.Open();
  for (const auto& v : values) {
    if (q.Eof() || q.AsString(0) != v) __builtin_trap();
    q.Next();
  }
  if (!q.Eof()) __builtin_trap();
}

void Bytes(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  // Statements that reach files outside the in-memory database are not run.
  std::string lower = AsciiLower(script);
  for (const char* word : {"attach", "vacuum", "load_extension", "backup", "writefile"})
    if (lower.find(word) != std::string::npos) return;
  TUniConnection& c = Connection();
  TUniScript s(&c);
  s.SetSQL(script);
  for (const auto& name : s.Macros())
    if (name.empty()) __builtin_trap();
  try {
    s.Execute();
  } catch (const EDatabaseError& e) {
    if (!*e.what()) __builtin_trap();
  } catch (const EError& e) {
    if (!*e.what()) __builtin_trap();
  }
  // Whatever the script made, the next input starts from a new database.
  c.Disconnect();
  c.Connect();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    Bytes(data + 1, size - 1);
  else
    Statements(data + 1, size - 1);
  return 0;
}
