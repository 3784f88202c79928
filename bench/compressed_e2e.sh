#!/usr/bin/env bash
# Compressed sources end to end: the same generated file imported plain, as
# .csv.gz (gzip -6) and as .csv.zst (zstd -3) by `tabulon` into a fresh typed
# table, the three commands run in turn (plain gz zst plain gz zst ...). Prints
# the median wall and CPU time of each, the ratios gz/plain and zst/plain taken
# run by run, the peak resident memory of each, and the reading floors
# (`gzip -dc FILE | wc -l`, `zstd -dc FILE | wc -l`).
#   bench/compressed_e2e.sh [narrow|wide|messy|all] [ROWS]
# Environment: RUNS=N (default 3), TABULON_EXTRA_ARGS (e.g. commit_count=0), BUILD (the
# folder holding tabulon, default build).
# Needs a build (scripts/build.sh). Data goes to bench/data/ (git-ignored).
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
BUILD="${BUILD:-build}"
DATA=bench/data
mkdir -p "$DATA"
export XDG_DATA_HOME="$PWD/$DATA/xdg" XDG_CONFIG_HOME="$PWD/$DATA/xdg"
source bench/shapes.sh

now() { date +%s.%N; }

session() {  # session SHAPE FILE
  cat > "$DATA/$1.z.ldr" <<LDR
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$PWD/$2
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
SourceMultiLine=$([ "$1" = messy ] && echo -1 || echo 0)
DestTable=t
LoadType=0
DestFields=$(dest_fields "$1")
ErrorsToAllow=0
LDR
}

run_one() {
  local shape="$1" rows="$2"
  local csv="$DATA/$shape.csv" db="$DATA/$shape.z.db"
  python3 bench/gen_import.py "$shape" "$rows" "$csv"
  gzip -6 -c "$csv" > "$csv.gz"
  zstd -q -3 -f -c "$csv" > "$csv.zst"
  local times="$DATA/$shape.z.times" i kind
  rm -f "$times"
  for i in $(seq 1 "${RUNS:-3}"); do
    for kind in plain gz zst; do
      local file="$csv"
      [ "$kind" = plain ] || file="$csv.$kind"
      session "$shape" "$file"
      rm -f "$db" "$DATA/$shape.z.log"
      sqlite3 "$db" "$(table_sql "$shape")"
      local t0 t1
      t0=$(now)
      /usr/bin/time -f "%U %S %M" -o "$DATA/run.time" "$BUILD/tabulon" "session=$PWD/$DATA/$shape.z.ldr" \
        "logfile=$PWD/$DATA/$shape.z.log" "sqlite_database=$PWD/$db" ${TABULON_EXTRA_ARGS:-} > /dev/null 2>&1 || true
      t1=$(now)
      echo "$kind $t0 $t1 $(tail -1 "$DATA/run.time") $(sqlite3 "$db" 'select count(*) from t')" >> "$times"
    done
    t0=$(now); gzip -dc "$csv.gz" | wc -l > /dev/null; t1=$(now); echo "gzip-floor $t0 $t1 0 0 0 0" >> "$times"
    t0=$(now); zstd -dc "$csv.zst" | wc -l > /dev/null; t1=$(now); echo "zstd-floor $t0 $t1 0 0 0 0" >> "$times"
  done
  python3 - "$shape" "$times" "$csv" <<'PY'
import os, statistics, sys
shape, path, csv = sys.argv[1], sys.argv[2], sys.argv[3]
runs = {}
for line in open(path):
    name, t0, t1, user, sys_, peak, rows = line.split()
    runs.setdefault(name, []).append((float(t1) - float(t0), float(user) + float(sys_), int(peak) / 1024, int(rows)))
med = statistics.median
p = runs["plain"]
print(f"{shape}: {os.path.getsize(csv) / 1e6:.1f} MB plain, {os.path.getsize(csv + '.gz') / 1e6:.1f} MB gz, "
      f"{os.path.getsize(csv + '.zst') / 1e6:.1f} MB zst; medians of {len(p)} runs")
for name in ("plain", "gz", "zst"):
    r = runs[name]
    line = (f"  {name:5s} {med([x[0] for x in r]):6.2f} s wall, {med([x[1] for x in r]):6.2f} s cpu, "
            f"peak {med([x[2] for x in r]):6.1f} MiB, rows {r[0][3]:,d}")
    if name != "plain":
        wall = med([b[0] / a[0] for a, b in zip(p, r)])
        cpu = med([b[1] / a[1] for a, b in zip(p, r)])
        line += f" | /plain: wall {wall:4.2f}, cpu {cpu:4.2f}"
    print(line)
for name in ("gzip-floor", "zstd-floor"):
    print(f"  {name}: {med([x[0] for x in runs[name]]):5.2f} s")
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
