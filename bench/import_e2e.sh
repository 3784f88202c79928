#!/usr/bin/env bash
# End-to-end import benchmark: generated CSV files imported into a pre-created
# typed table by `tabulon` through a session file and, in the same run, by the
# sqlite3 shell's `.import` into the same kind of table. Prints rows per second
# of both and their ratio, tabulon's peak resident memory (/usr/bin/time), and
# SQLite's own floor (bench_sqlite_loop_bench).
#   bench/import_e2e.sh [narrow|wide|messy|all] [ROWS]
# Environment: RUNS=N runs both N times in turn and prints medians, the ratio
# taken pair by pair; TABULON_EXTRA_ARGS (e.g. commit_count=0), TABULON_OVERLAP=0 to
# read rows on the writing thread, SOURCE_ENCODING=Unicode|Ansi to convert the
# generated file first (UTF-16 LE with its mark, or windows-1252).
# Needs a build (scripts/build.sh). Data goes to bench/data/ (git-ignored).
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
BUILD=build
DATA=bench/data
mkdir -p "$DATA"
export XDG_DATA_HOME="$PWD/$DATA/xdg" XDG_CONFIG_HOME="$PWD/$DATA/xdg"

now() { date +%s.%N; }

# table_sql SHAPE, dest_fields SHAPE
source bench/shapes.sh

run_one() {
  local shape="$1" rows="$2"
  local csv="$DATA/$shape.csv" db="$DATA/$shape.db" shelldb="$DATA/$shape-shell.db"
  python3 bench/gen_import.py "$shape" "$rows" "$csv"
  local encoding="${SOURCE_ENCODING:-UTF-8}"
  case "$encoding" in
    Unicode) { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$csv"; } > "$csv.tmp" && mv "$csv.tmp" "$csv" ;;
    Ansi) iconv -f UTF-8 -t WINDOWS-1252 "$csv" > "$csv.tmp" && mv "$csv.tmp" "$csv" ;;
  esac
  cat > "$DATA/$shape.ldr" <<LDR
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$PWD/$csv
SourceEncodingName=$encoding
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
SourceMultiLine=$([ "$shape" = messy ] && echo -1 || echo 0)
DestTable=t
LoadType=0
DestFields=$(dest_fields "$shape")
ErrorsToAllow=0
LDR
  # One line per run and program: wall, user and system seconds, peak KiB.
  local times="$DATA/$shape.times" i
  rm -f "$times"
  timed() {  # timed NAME COMMAND...: runs it, appends "NAME wall user sys peak"
    local name="$1" t0 t1
    shift
    rm -f "$DATA/run.time"
    t0=$(now)
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f "%U %S %M" -o "$DATA/run.time" "$@" > /dev/null 2>&1 || true
    else
      "$@" > /dev/null 2>&1 || true
    fi
    t1=$(now)
    echo "$name $t0 $t1 $(tail -1 "$DATA/run.time" 2>/dev/null || echo 0 0 0)" >> "$times"
  }
  # Tabulon and the shell in turn (A B A B ...), each into a fresh table.
  for i in $(seq 1 "${RUNS:-1}"); do
    rm -f "$db" "$shelldb" "$DATA/$shape.log"
    sqlite3 "$db" "$(table_sql "$shape")"
    sqlite3 "$shelldb" "$(table_sql "$shape")"
    timed tabulon "$BUILD/tabulon" "session=$PWD/$DATA/$shape.ldr" "logfile=$PWD/$DATA/$shape.log" \
      "sqlite_database=$PWD/$db" ${TABULON_EXTRA_ARGS:-}
    timed shell sqlite3 "$shelldb" ".mode csv" ".import --skip 1 $csv t"
  done
  local n1 n2
  n1=$(sqlite3 "$db" "select count(*) from t")
  n2=$(sqlite3 "$shelldb" "select count(*) from t")
  python3 - "$shape" "$n1" "$n2" "$times" <<'PY'
import statistics, sys
shape, n1, n2, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
runs = {"tabulon": [], "shell": []}
for line in open(path):
    name, t0, t1, user, sys_, peak = line.split()
    runs[name].append((float(t1) - float(t0), float(user) + float(sys_), int(peak) / 1024))
a, b = runs["tabulon"], runs["shell"]
med = lambda xs: statistics.median(xs)
wall_a, wall_b = med([r[0] for r in a]), med([r[0] for r in b])
cpu_a, cpu_b = med([r[1] for r in a]), med([r[1] for r in b])
# Ratios of rates, pair by pair (shell time / tabulon time: above 1, tabulon is faster).
wall_ratio = med([y[0] / x[0] for x, y in zip(a, b) if x[0] > 0])
cpu_ratio = med([y[1] / x[1] for x, y in zip(a, b) if x[1] > 0] or [0])
print(f"{shape:7s} tabulon {n1:>9,d} rows {wall_a:7.2f} s {n1 / wall_a / 1e6:6.3f} M rows/s, cpu {cpu_a:5.2f} s | "
      f"sqlite3 .import {n2:>9,d} rows {wall_b:7.2f} s {n2 / wall_b / 1e6:6.3f} M rows/s, cpu {cpu_b:5.2f} s | "
      f"ratio {wall_ratio:5.2f} (cpu {cpu_ratio:4.2f}) | tabulon peak {med([r[2] for r in a]):.1f} MiB"
      + (f" | medians of {len(a)} runs each" if len(a) > 1 else ""))
PY
}

if [ -x /usr/bin/time ]; then
  /usr/bin/time -f %M -o "$DATA/version.peak" "$BUILD/tabulon" --version > /dev/null 2>&1 || true
  echo "tabulon --version peak $(( $(tail -1 "$DATA/version.peak") / 1024 )) MiB (the baseline of the peaks below)"
fi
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
if [ -x "$BUILD/bench_sqlite_loop_bench" ] && [ "$which" = all ]; then
  "$BUILD/bench_sqlite_loop_bench" --benchmark_format=console 2>/dev/null | grep BM_ || true
fi
