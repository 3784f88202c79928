// The floor an importer is measured against: SQLite's own speed for the narrow
// benchmark table, one prepared INSERT with typed binds per row, rows already in
// memory (no text to split, no dates to convert). Argument: rows per commit
// (0: one transaction).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One prebuilt row of the narrow table, so that the timed loop only binds and steps.
struct TRow {
  int64_t id;
  std::string name, born;
  double amount;
  int64_t flag;
  std::string city;
};

// Builds the rows deterministically; for i = 1 that is id 1, name "Name 1", born "1951-02-02",
// amount 1.25, flag 1 and city "City".
std::vector<TRow> Rows(int n) {
  std::vector<TRow> rows;
  rows.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    char born[16];
    std::snprintf(born, sizeof born, "%04d-%02d-%02d", 1950 + i % 70, 1 + i % 12, 1 + i % 28);
    rows.push_back({i, "Name " + std::to_string(i % 999), born, (i % 99999) + 0.25, i % 2, "City"});
  }
  return rows;
}

// Prints SQLite's message and carries on, so a failed statement does not stop the benchmark.
void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", err);
    sqlite3_free(err);
  }
}

void BM_PlainInsert(benchmark::State& state) {
  const int n = 1000000;
  const int64_t commitEvery = state.range(0);
  std::vector<TRow> rows = Rows(n);
  std::string path = "/tmp/tabulon_sqlite_loop_" + std::to_string(::getpid()) + ".db";
  for (auto _ : state) {
    // Deleting the file, creating the table and preparing the statement are left out of the
    // timing, so that each iteration starts from an empty database.
    state.PauseTiming();
    std::remove(path.c_str());
    sqlite3* db;
    sqlite3_open(path.c_str(), &db);
    Exec(db, "create table narrow (id integer primary key, name text, born date, amount real, flag integer, city text)");
    sqlite3_stmt* st;
    sqlite3_prepare_v2(db, "insert into narrow (id,name,born,amount,flag,city) values (?,?,?,?,?,?)", -1, &st, nullptr);
    state.ResumeTiming();
    Exec(db, "begin");
    for (int i = 0; i < n; ++i) {
      const TRow& r = rows[static_cast<size_t>(i)];
      sqlite3_bind_int64(st, 1, r.id);
      // SQLITE_STATIC does not copy the text, so the strings in rows must stay unchanged until the
      // step and reset are done, which they do here.
      sqlite3_bind_text(st, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 3, r.born.data(), static_cast<int>(r.born.size()), SQLITE_STATIC);
      sqlite3_bind_double(st, 4, r.amount);
      sqlite3_bind_int64(st, 5, r.flag);
      sqlite3_bind_text(st, 6, r.city.data(), static_cast<int>(r.city.size()), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
      // With 1000 rows per commit, the commit after row 1,000,000 leaves an empty transaction that
      // the final commit closes. With 0, all rows go into one transaction.
      if (commitEvery > 0 && (i + 1) % commitEvery == 0) {
        Exec(db, "commit");
        Exec(db, "begin");
      }
    }
    Exec(db, "commit");
    state.PauseTiming();
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
// A single iteration, since each one writes a million rows.
BENCHMARK(BM_PlainInsert)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
