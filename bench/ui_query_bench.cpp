// The SQL window's result grid: opening a SELECT of 10,000,000 rows (the record
// count, then the first chunk the grid shows) and scrolling on chunk by chunk, with
// the process's resident memory before and after as counters — it must not grow
// with the size of the result.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "dbtarget/sqlite/SqlStatement.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "ui/QueryModel.h"

namespace tabulon {
namespace {

constexpr int64_t kRows = 10'000'000;

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

TUniConnection& BigDb() {
  static std::unique_ptr<TUniConnection> c;
  if (c) return *c;
  std::string file = "/tmp/tabulon-bench-" + std::to_string(::getpid()) + "-big.db";
  std::remove(file.c_str());
  c = std::make_unique<TUniConnection>();
  c->ProviderName = "SQLite";
  c->Database = file;
  c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c->Connect();
  c->ExecSQL("create table big (n integer, name text, price real)");
  c->ExecSQL("with recursive s(n) as (select 1 union all select n + 1 from s where n < " + std::to_string(kRows) +
             ") insert into big select n, 'customer ' || n, n * 0.25 from s");
  std::atexit([] {
    std::string f = c->Database;
    c.reset();
    std::remove(f.c_str());
  });
  return *c;
}

// What Run does for a plain select: count, open, show the first chunk.
void OpenTenMillionRows(benchmark::State& state) {
  TUniConnection& db = BigDb();
  double before = ResidentMiB();
  double after = before;
  for (auto _ : state) {
    TSqlStatement count(db, "select count(*) from (select rowid, * from big\n)");
    count.Step();
    benchmark::DoNotOptimize(count.Int64(0));
    TQueryModel model;
    auto q = std::make_unique<TUniQuery>(&db);
    q->SetSQL("select rowid, * from big");
    q->Open();
    TQueryModel::TRowKey key;
    key.Table = "big";
    key.HiddenRowid = key.ByRowid = true;
    model.SetQuery(std::move(q), key);
    benchmark::DoNotOptimize(model.FetchedCount());
    after = ResidentMiB();
    model.Clear();
  }
  state.counters["rss_before_MiB"] = before;
  state.counters["rss_open_MiB"] = after;
}
BENCHMARK(OpenTenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Scrolling on: one more chunk of rows read into the grid.
void FetchChunk(benchmark::State& state) {
  TUniConnection& db = BigDb();
  TQueryModel model;
  auto q = std::make_unique<TUniQuery>(&db);
  q->SetSQL("select rowid, * from big");
  q->Open();
  TQueryModel::TRowKey key;
  key.Table = "big";
  key.HiddenRowid = key.ByRowid = true;
  model.SetQuery(std::move(q), key);
  for (auto _ : state) model.fetchMore(QModelIndex());
  state.SetItemsProcessed(state.iterations() * TQueryModel::kChunk);
  state.counters["rows_held"] = model.FetchedCount();
  model.Clear();
}
BENCHMARK(FetchChunk)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulon
