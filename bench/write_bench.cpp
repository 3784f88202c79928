// Writing rows: TSqliteWriter alone (values already in memory as the texts a
// source file gives) beside a plain loop over the SQLite API that binds the same
// values already typed, with one prepared statement and the same commits. Both
// write 1,000,000 rows of six typed columns (integer, float, text, date,
// datetime, boolean) into a fresh file in /tmp, committing every 1000 rows or in
// one transaction. BM_Ratio runs the two alternately and reports the writer's
// rows per second as a share of the plain loop's. BM_SqliteWriter/dates:1 shows
// the cost of dates that must be parsed ("dd.mm.yyyy").
//
// TABULON_BENCH_ROWS overrides the row count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBTableStruct.h"
#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/sqlite/SqliteDBClassInit.h"
#include "dbtarget/sqlite/SqliteWriter.h"
#include "dbtarget/UniConnection.h"

namespace {

using namespace tabulon;

const char* kCreate = "create table t (i integer, f double, s varchar(40), d date, dt datetime, b boolean)";

// Wall time and this thread's CPU time of one load. On a shared machine the CPU
// time is the steadier figure; the wall time includes waiting for the disk.
struct TTimes {
  double wall = 0, cpu = 0;
  TTimes& operator+=(const TTimes& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};

class TStopwatch {
 public:
  TStopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(ThreadCpu()) {}
  TTimes Elapsed() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(), ThreadCpu() - cpu_};
  }

 private:
  static double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

struct TTypedRow {
  int64_t i;
  double f;
  std::string s, d, dt;
  int b;
};

struct TData {
  std::vector<std::vector<std::string>> texts;  // as read from a file
  std::vector<std::vector<std::string>> german;  // the same with dates as "dd.mm.yyyy[ hh24:mi:ss]"
  std::vector<TTypedRow> typed;                 // as a program that knows the types holds them
};

int64_t RowCount() {
  const char* env = std::getenv("TABULON_BENCH_ROWS");
  return env ? std::atoll(env) : 1000000;
}

// 4096 distinct rows, deterministic.
const TData& Data() {
  static const TData data = [] {
    TData d;
    unsigned seed = 12345;
    auto next = [&](unsigned mod) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % mod;
    };
    char buf[64];
    for (int r = 0; r < 4096; ++r) {
      TTypedRow t;
      t.i = 100000 + next(900000);
      unsigned cents = next(10000000);
      std::snprintf(buf, sizeof buf, "%u.%02u", cents / 100, cents % 100);
      std::string f = buf;
      t.f = std::strtod(buf, nullptr);
      t.s = "customer name " + std::to_string(next(100000));
      unsigned y = 1950 + next(70), m = 1 + next(12), day = 1 + next(28);
      std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, m, day);
      t.d = buf;
      std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", y, m, day, next(24), next(60), next(60));
      t.dt = buf;
      t.b = static_cast<int>(next(2));
      d.texts.push_back({std::to_string(t.i), f, t.s, t.d, t.dt, t.b ? "1" : "0"});
      std::string de = t.d.substr(8, 2) + "." + t.d.substr(5, 2) + "." + t.d.substr(0, 4);
      d.german.push_back({std::to_string(t.i), f, t.s, de, de + t.dt.substr(10), t.b ? "1" : "0"});
      d.typed.push_back(std::move(t));
    }
    return d;
  }();
  return data;
}

std::string FreshFile(const char* tag) {
  std::string name = "/tmp/tabulon_write_bench_" + std::to_string(getpid()) + "_" + tag + ".db";
  std::remove(name.c_str());
  std::remove((name + "-journal").c_str());
  return name;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// The plain loop: typed values, one prepared statement, reset per row.
TTimes PlainLoop(int64_t rows, int commitEvery) {
  const TData& data = Data();
  std::string file = FreshFile("plain");
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db);
  Check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr), db);
  TStopwatch watch;
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, "insert into t (i,f,s,d,dt,b) values (?,?,?,?,?,?)", -1, &stmt, nullptr), db);
  Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
  for (int64_t r = 0; r < rows; ++r) {
    const TTypedRow& v = data.typed[static_cast<size_t>(r) & 4095];
    sqlite3_bind_int64(stmt, 1, v.i);
    sqlite3_bind_double(stmt, 2, v.f);
    sqlite3_bind_text(stmt, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 4, v.d.data(), static_cast<int>(v.d.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 5, v.dt.data(), static_cast<int>(v.dt.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 6, v.b);
    Check(sqlite3_step(stmt), db);
    sqlite3_reset(stmt);
    if (commitEvery > 0 && (r + 1) % commitEvery == 0) {
      Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
      Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    }
  }
  Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
  sqlite3_finalize(stmt);
  TTimes seconds = watch.Elapsed();
  sqlite3_close(db);
  std::remove(file.c_str());
  return seconds;
}

// The writer as the engine drives it, the texts converted on the way.
TTimes WriterLoop(int64_t rows, int commitEvery, bool germanDates = false) {
  static bool registered = [] {
    RegisterSqliteDBClasses();
    RegisterSqliteConvertClasses();
    return true;
  }();
  (void)registered;
  const TData& data = Data();
  std::string file = FreshFile("writer");
  TDBObjectFactory factory("Sqlite");
  TUniConnection& conn = factory.Connection();
  conn.Database = file;
  conn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  conn.Connect();
  conn.ExecSQL(kCreate);
  SetRunCommitCount(commitEvery);
  // The table's structure is read once per run, before the rows: not timed.
  TDBTableStruct table;
  table.SetFactory(&factory);
  table.TableName = "t";
  table.LoadType = "Append";
  table.FillStruct();
  table.DateFormats.Put("d", germanDates ? "dd.mm.yyyy" : "yyyy-mm-dd");
  table.DateFormats.Put("dt", germanDates ? "dd.mm.yyyy hh24:mi:ss" : "yyyy-mm-dd hh24:mi:ss");
  const auto& texts = germanDates ? data.german : data.texts;
  TSqliteWriter writer;
  writer.SetConnection(&conn);
  writer.SetTableStruct(&table);
  TStopwatch watch;
  writer.BeforeWork();
  for (int64_t r = 0; r < rows; ++r) {
    const std::vector<std::string>& v = texts[static_cast<size_t>(r) & 4095];
    writer.BeginRecord();
    for (int c = 0; c < 6; ++c) writer.SetValue(c, v[static_cast<size_t>(c)]);
    writer.Write();
  }
  writer.AfterWork();
  TTimes seconds = watch.Elapsed();
  SetRunCommitCount(-1);
  conn.Disconnect();
  std::remove(file.c_str());
  return seconds;
}

void Report(benchmark::State& state, int64_t rows, TTimes t) {
  state.SetIterationTime(t.wall);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) / t.wall);
  state.counters["rows_per_cpu_s"] = benchmark::Counter(static_cast<double>(rows) / t.cpu);
}

void BM_PlainLoop(benchmark::State& state) {
  int64_t rows = RowCount();
  for (auto _ : state) Report(state, rows, PlainLoop(rows, static_cast<int>(state.range(0))));
}

void BM_SqliteWriter(benchmark::State& state) {
  int64_t rows = RowCount();
  for (auto _ : state) Report(state, rows, WriterLoop(rows, static_cast<int>(state.range(0)), state.range(1) != 0));
}

// The two alternately, so both see the same machine load.
void BM_Ratio(benchmark::State& state) {
  int64_t rows = RowCount();
  int commit = static_cast<int>(state.range(0));
  TTimes plain, writer;
  for (auto _ : state) {
    plain += PlainLoop(rows, commit);
    writer += WriterLoop(rows, commit);
    state.SetIterationTime(0);
  }
  double n = static_cast<double>(rows) * static_cast<double>(state.iterations());
  state.counters["plain_rows_per_s"] = benchmark::Counter(n / plain.wall);
  state.counters["writer_rows_per_s"] = benchmark::Counter(n / writer.wall);
  state.counters["share_wall"] = benchmark::Counter(plain.wall / writer.wall);
  state.counters["plain_rows_per_cpu_s"] = benchmark::Counter(n / plain.cpu);
  state.counters["writer_rows_per_cpu_s"] = benchmark::Counter(n / writer.cpu);
  state.counters["share_cpu"] = benchmark::Counter(plain.cpu / writer.cpu);
}

BENCHMARK(BM_PlainLoop)->ArgName("commit")->Arg(1000)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// dates:0 ISO dates (read back unchanged), dates:1 "dd.mm.yyyy" dates (parsed).
BENCHMARK(BM_SqliteWriter)
    ->ArgNames({"commit", "dates"})
    ->Args({1000, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio)->ArgName("commit")->Arg(1000)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
