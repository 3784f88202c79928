#!/usr/bin/env bash
# What the resume checkpoint costs: the same import (bench/gen_import.py's
# narrow file, the session of import_e2e.sh, the default commit interval) run
# alternately without (resumable=0) and with checkpoints, each into a fresh
# table. Prints the medians of wall and CPU time (user + system) and the ratio
# with / without, taken pair by pair.
#   bench/resume_cost.sh [ROWS] [RUNS]
# Environment: TABULON_EXTRA_ARGS (e.g. commit_count=100). Needs a build.
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
runs="${2:-3}"
BUILD=build
DATA=bench/data
mkdir -p "$DATA"
export XDG_DATA_HOME="$PWD/$DATA/xdg" XDG_CONFIG_HOME="$PWD/$DATA/xdg"
csv="$DATA/narrow.csv"
db="$DATA/resume.db"
[ -f "$csv" ] || python3 bench/gen_import.py narrow "$rows" "$csv"
cat > "$DATA/resume.ldr" <<LDR
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$PWD/$csv
SourceEncodingName=UTF-8
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
DestTable=t
LoadType=0
DestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#|amount#real##|flag#integer##|city#text##
ErrorsToAllow=0
LDR
times="$DATA/resume.times"
rm -f "$times"
for i in $(seq 1 "$runs"); do
  for mode in 0 1; do
    rm -f "$db"
    sqlite3 "$db" "create table t (id integer primary key, name text, born date, amount real, flag integer, city text);"
    t0=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$DATA/run.time" "$BUILD/tabulon" "session=$PWD/$DATA/resume.ldr" \
      "sqlite_database=$PWD/$db" "resumable=$mode" ${TABULON_EXTRA_ARGS:-} > /dev/null 2>&1 || true
    t1=$(date +%s.%N)
    echo "$mode $t0 $t1 $(tail -1 "$DATA/run.time")" >> "$times"
  done
done
python3 - "$times" <<'PY'
import statistics, sys
runs = {"0": [], "1": []}
for line in open(sys.argv[1]):
    mode, t0, t1, user, sys_ = line.split()
    runs[mode].append((float(t1) - float(t0), float(user) + float(sys_)))
off, on = runs["0"], runs["1"]
med = statistics.median
print(f"without checkpoints: wall {med([r[0] for r in off]):.2f} s, cpu {med([r[1] for r in off]):.2f} s")
print(f"with checkpoints:    wall {med([r[0] for r in on]):.2f} s, cpu {med([r[1] for r in on]):.2f} s")
print(f"with / without, pair by pair: wall {med([b[0] / a[0] for a, b in zip(off, on)]):.3f}, "
      f"cpu {med([b[1] / a[1] for a, b in zip(off, on)]):.3f} ({len(on)} pairs)")
PY
