// The database target's hot paths: rows written through one prepared statement
// with commits every 1000 rows (plain and encrypted files), keyed and plain logons,
// and name quoting.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dbtarget/sqlite/SqliteDBHelper.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"

namespace tabulon {
namespace {

// The process id and a tag keep each benchmark's file apart from the others and from other runs at
// the same time; for example, pid 4242 with "plain" gives /tmp/tabulon-bench-4242-plain.db.
std::string TempDb(const char* tag) {
  return "/tmp/tabulon-bench-" + std::to_string(::getpid()) + "-" + tag + ".db";
}

// Removes the database together with its rollback journal. A file that does not exist is passed
// over without complaint, so the same call clears leftovers before a run and the file after it.
void Remove(const std::string& file) {
  std::remove(file.c_str());
  std::remove((file + "-journal").c_str());
}

// ForceCreateDatabase creates the file when it is missing, and a non-empty password gives an
// encrypted file. The caller owns the returned connection and closes it by dropping it.
std::unique_ptr<TUniConnection> Open(const std::string& file, const std::string& password) {
  auto c = std::make_unique<TUniConnection>();
  c->ProviderName = "SQLite";
  c->Database = file;
  c->Password = password;
  c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c->Connect();
  return c;
}

// Rows of four typed values, one prepared INSERT, a commit every 1000 rows.
void InsertRows(benchmark::State& state, const std::string& password) {
  std::string file = TempDb(password.empty() ? "plain" : "cipher");
  Remove(file);
  auto c = Open(file, password);
  c->ExecSQL("create table t (id INTEGER, name NVARCHAR(255), price REAL, day DATETIME)");
  TUniQuery q(c.get());
  q.SetSQL("insert into t values (:id, :name, :price, :day)");
  q.Prepare();
  int64_t row = 0;
  c->StartTransaction();
  for (auto _ : state) {
    q.ParamByName("id").AsInteger(row);
    q.ParamByName("name").AsString("customer name number " + std::to_string(row));
    q.ParamByName("price").AsFloat(row * 0.25);
    q.ParamByName("day").AsString("2024-05-06 07:08:09");
    q.ExecSQL();
    // The row counter starts at 0, so commits fall after 1000, 2000 and so on rows. For 2500
    // iterations, that is 1000, 2000, and the Commit after the loop writes the last 500.
    if (++row % 1000 == 0) {
      c->Commit();
      c->StartTransaction();
    }
  }
  c->Commit();
  state.SetItemsProcessed(state.iterations());
  // The connection is closed before the file is removed, so no open handle remains on it.
  c.reset();
  Remove(file);
}

void BM_InsertPlain(benchmark::State& state) { InsertRows(state, ""); }
void BM_InsertEncrypted(benchmark::State& state) { InsertRows(state, "bench password"); }

void Logon(benchmark::State& state, const std::string& password) {
  std::string file = TempDb(password.empty() ? "logon-plain" : "logon-cipher");
  Remove(file);
  // The table is created through a temporary connection that closes at the end of this statement.
  // The loop then times only logons to a file that already exists.
  Open(file, password)->ExecSQL("create table t (v)");
  // Each returned connection is dropped at once, so every iteration also includes closing it.
  for (auto _ : state) benchmark::DoNotOptimize(Open(file, password));
  Remove(file);
}

void BM_LogonPlain(benchmark::State& state) { Logon(state, ""); }
void BM_LogonEncrypted(benchmark::State& state) { Logon(state, "bench password"); }

void BM_QuoteName(benchmark::State& state) {
  TSqliteDBHelper h;
  // The odd name holds a closing bracket and a double quote, the characters that quoting has to
  // deal with.
  std::string plain = "Order Date", odd = "a]b\"c";
  for (auto _ : state) {
    benchmark::DoNotOptimize(h.QuoteName(plain));
    benchmark::DoNotOptimize(h.QuoteName(odd));
  }
  state.SetItemsProcessed(2 * state.iterations());
}

BENCHMARK(BM_InsertPlain)->UseRealTime();
BENCHMARK(BM_InsertEncrypted)->UseRealTime();
BENCHMARK(BM_LogonPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogonEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuoteName);

}  // namespace
}  // namespace tabulon
