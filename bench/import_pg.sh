#!/usr/bin/env bash
# End-to-end import benchmark into PostgreSQL: bench's generated CSV files loaded
# into typed tables of a throwaway cluster (scripts/pg-test-server.sh) by
# `tabulon` (converting dates and numbers), by `psql -c "\copy …"` (which
# converts nothing: the server parses the CSV) and by `pgloader` (when
# installed), in turn in the same run. Then tabulon again on the same file with
# 1 row in 1,000 refused by the table (a CHECK constraint), and tabulon into
# SQLite for the peak memory. Prints rows per second, the ratios and the peaks.
# Then what COPY's binary format would save the server at best: the table as
# tabulon stored it, written out as COPY text and as COPY binary, loaded back
# with psql's \copy in each format (the client's share of that is nil).
#   bench/import_pg.sh [narrow|wide|messy|all] [ROWS]
# Environment: RUNS=N runs each N times and prints medians.
# Needs a build (scripts/build.sh). Data goes to bench/data/ (git-ignored).
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
BUILD=build
DATA=bench/data
mkdir -p "$DATA"
export XDG_DATA_HOME="$PWD/$DATA/xdg" XDG_CONFIG_HOME="$PWD/$DATA/xdg"
export TABULON_PG_STATE="$PWD/$DATA/pg-bench.env"
trap 'bash scripts/pg-test-server.sh stop' EXIT
bash scripts/pg-test-server.sh start
eval "$(bash scripts/pg-test-server.sh env)"

now() { date +%s.%N; }

source bench/shapes.sh

# The same tables as bench/import_e2e.sh, with PostgreSQL's types; "check"
# adds a constraint that refuses the rows whose id ends in 777 (1 in 1,000).
pg_table_sql() {
  local sql
  sql=$(table_sql "$1" | sed 's/ real/ double precision/g')
  [ "${2:-}" = check ] && sql="${sql%);}, check (id % 1000 <> 777));"
  echo "$sql"
}

psql_run() { psql -X -q -v ON_ERROR_STOP=1 -d postgres "$@"; }

run_one() {
  local shape="$1" rows="$2"
  local csv="$DATA/$shape.csv" sqlitedb="$DATA/$shape-pgbench.db"
  python3 bench/gen_import.py "$shape" "$rows" "$csv"
  cat > "$DATA/$shape-pg.ldr" <<LDR
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$PWD/$csv
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
SourceMultiLine=$([ "$shape" = messy ] && echo -1 || echo 0)
DestTable=t
LoadType=0
DestFields=$(dest_fields "$shape")
ErrorsToAllow=1000000
LDR
  local columns
  columns=$(head -1 "$csv" | tr -d '\r')
  cat > "$DATA/$shape.pgloader" <<LOAD
LOAD CSV FROM '$PWD/$csv' ($columns)
  INTO postgresql://tabulon@127.0.0.1:$PGPORT/postgres?tablename=t ($columns)
  WITH skip header = 1, fields terminated by ',', fields optionally enclosed by '"'
  SET work_mem to '64MB';
LOAD
  local times="$DATA/$shape-pg.times" i
  rm -f "$times"
  timed() {  # timed NAME COMMAND...: runs it, appends "NAME wall user sys peak"
    local name="$1" t0 t1
    shift
    rm -f "$DATA/run.time"
    t0=$(now)
    /usr/bin/time -f "%U %S %M" -o "$DATA/run.time" "$@" > /dev/null 2>&1 || true
    t1=$(now)
    echo "$name $t0 $t1 $(tail -1 "$DATA/run.time" 2>/dev/null || echo 0 0 0)" >> "$times"
  }
  fresh() { psql_run -c "drop table if exists t" -c "$(pg_table_sql "$shape" "${1:-}")"; }
  local counts=""
  for i in $(seq 1 "${RUNS:-1}"); do
    fresh
    timed tabulon "$BUILD/tabulon" "session=$PWD/$DATA/$shape-pg.ldr" "logfile=$PWD/$DATA/$shape-pg.log" "pg_database=postgres"
    counts+=" tabulon=$(psql_run -t -A -c 'select count(*) from t')"
    fresh
    timed copy psql -X -q -d postgres -c "\\copy t FROM '$PWD/$csv' WITH (FORMAT csv, HEADER true)"
    counts+=" copy=$(psql_run -t -A -c 'select count(*) from t')"
    if command -v pgloader > /dev/null; then
      fresh
      PGPASSWORD="$TABULON_PG_PASSWORD" timed pgloader "$(command -v pgloader)" --no-ssl-cert-verification "$DATA/$shape.pgloader"
      counts+=" pgloader=$(psql_run -t -A -c 'select count(*) from t')"
    fi
    fresh check
    rm -f "$DATA/${shape}_bad.txt"
    timed refused "$BUILD/tabulon" "session=$PWD/$DATA/$shape-pg.ldr" "logfile=$PWD/$DATA/$shape-pg.log" "pg_database=postgres"
    counts+=" refused=$(psql_run -t -A -c 'select count(*) from t')"
    rm -f "$sqlitedb"
    sqlite3 "$sqlitedb" "$(table_sql "$shape")"
    timed sqlite "$BUILD/tabulon" "session=$PWD/$DATA/$shape-pg.ldr" "logfile=$PWD/$DATA/$shape-pg.log" "sqlite_database=$PWD/$sqlitedb"
    # The refused run's table holds 999 rows in 1,000: written out in both formats.
    psql_run -c "\\copy t TO '$PWD/$DATA/$shape.copytext'" -c "\\copy t TO '$PWD/$DATA/$shape.copybin' (FORMAT binary)"
    fresh
    timed copytext psql -X -q -d postgres -c "\\copy t FROM '$PWD/$DATA/$shape.copytext'"
    fresh
    timed copybinary psql -X -q -d postgres -c "\\copy t FROM '$PWD/$DATA/$shape.copybin' (FORMAT binary)"
  done
  python3 - "$shape" "$rows" "$times" "$counts" <<'PY'
import statistics, sys
shape, rows, path, counts = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
runs = {}
for line in open(path):
    name, t0, t1, user, sys_, peak = line.split()
    runs.setdefault(name, []).append((float(t1) - float(t0), float(user) + float(sys_), int(peak) / 1024))
med = lambda xs: statistics.median(xs)
wall = {k: med([r[0] for r in v]) for k, v in runs.items()}
peak = {k: med([r[2] for r in v]) for k, v in runs.items()}
line = f"{shape:7s} {rows:>9,d} rows | tabulon {wall['tabulon']:6.2f} s {rows / wall['tabulon'] / 1e6:5.3f} M rows/s"
line += f" | \\copy {wall['copy']:6.2f} s, ratio {wall['copy'] / wall['tabulon']:4.2f}"
if "pgloader" in wall:
    line += f" | pgloader {wall['pgloader']:6.2f} s, ratio {wall['pgloader'] / wall['tabulon']:4.2f}"
line += f" | 1 in 1,000 refused {wall['refused']:6.2f} s, {wall['tabulon'] / wall['refused']:4.2f} of clean"
line += f" | peak {peak['tabulon']:.1f} MiB, into SQLite {peak['sqlite']:.1f} MiB | rows:{counts}"
line += f" | COPY text {wall['copytext']:5.2f} s, binary {wall['copybinary']:5.2f} s"
cpu = {k: med([r[1] for r in v]) for k, v in runs.items()}
line += f" | tabulon CPU {cpu['tabulon']:.2f} s, refused {cpu['refused']:.2f} s"
line += " | load " + open("/proc/loadavg").read().split()[0]
print(line)
PY
}

case "$which" in
  narrow) run_one narrow "${2:-1000000}" ;;
  wide) run_one wide "${2:-200000}" ;;
  messy) run_one messy "${2:-200000}" ;;
  all)
    run_one narrow 1000000
    run_one wide 200000
    run_one messy 200000
    ;;
esac
