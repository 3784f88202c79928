#!/usr/bin/env bash
# The one-command import against the other ways to load a CSV file into a new
# database, in one run, on the generated narrow, wide and messy files:
#   import      `tabulon import FILE NEW.db` (detects the layout, reads the file
#               for its field types, creates the table, imports)
#   import-existing  the same command into an existing empty table of that shape
#               (no reading for types)
#   session     the session that import saved (--save-session), run into a new
#               database: the same import without the reading for types
#   sqlite3     the sqlite3 shell's `.import --csv FILE t` into a new (all-text) table
#   sqlite-utils `sqlite-utils insert NEW.db t FILE --csv --detect-types`
# Prints each one's median wall and CPU (user + system) time, rows per second and
# its times over `import`'s (the sqlite-utils CPU time includes its Python start),
# then the type each tool gave each column (declared type / storage class of the
# first row).
#   bench/import_one_command.sh [narrow|wide|messy|all] [ROWS]
# Environment: RUNS=N (default 3) runs every tool N times in turn (medians);
# COMMIT=N rows per commit of both tabulon runs (default: the setting, 1000; the
# shell and sqlite-utils write one transaction, so COMMIT=0 compares like with like
# where each commit waits for the disk).
# Needs a build (scripts/build.sh), /usr/bin/time and sqlite-utils (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
BUILD=build
DATA=bench/data
mkdir -p "$DATA"
export XDG_DATA_HOME="$PWD/$DATA/xdg" XDG_CONFIG_HOME="$PWD/$DATA/xdg"
RUNS="${RUNS:-3}"
command -v sqlite-utils >/dev/null || { echo "import_one_command.sh: sqlite-utils is not installed" >&2; exit 2; }

now() { date +%s.%N; }

run_one() {
  local shape="$1" rows="$2"
  local csv="$DATA/$shape.csv" times="$DATA/$shape.one.times"
  python3 bench/gen_import.py "$shape" "$rows" "$csv"
  rm -f "$times" "$DATA/$shape.one.ldr"
  timed() {  # timed NAME DB COMMAND...: a fresh DB, then the command; appends "NAME start end user sys"
    local name="$1" db="$2" t0 t1
    shift 2
    rm -f "$db" "$db-journal"
    t0=$(now)
    /usr/bin/time -f "%U %S" -o "$DATA/one.time" "$@" > /dev/null 2>&1 || { echo "$name failed: $*" >&2; exit 1; }
    t1=$(now)
    echo "$name $t0 $t1 $(tail -1 "$DATA/one.time")" >> "$times"
  }
  # The session the import saves, made once (not timed).
  rm -f "$DATA/$shape.one-save.db"
  "$BUILD/tabulon" import "$csv" "$DATA/$shape.one-save.db" --table t -q \
    --save-session "$PWD/$DATA/$shape.one.ldr" > /dev/null 2>&1
  # An empty database with that table, for the import into an existing table.
  rm -f "$DATA/$shape.empty.db"
  sqlite3 "$DATA/$shape.one-save.db" ".schema t" | sqlite3 "$DATA/$shape.empty.db"
  local i
  for i in $(seq 1 "$RUNS"); do
    timed import "$DATA/$shape.import.db" "$BUILD/tabulon" import "$csv" "$DATA/$shape.import.db" --table t -q \
      ${COMMIT:+--commit "$COMMIT"}
    timed import-existing "$DATA/$shape.existing.db" sh -c \
      "cp '$DATA/$shape.empty.db' '$DATA/$shape.existing.db' && '$BUILD/tabulon' import '$csv' '$DATA/$shape.existing.db' --table t -q ${COMMIT:+--commit $COMMIT}"
    rm -f "$DATA/$shape.session.db"
    timed session "$DATA/$shape.session.db" sh -c \
      "touch '$DATA/$shape.session.db' && '$BUILD/tabulon' '$PWD/$DATA/$shape.one.ldr' 'sqlite_database=$PWD/$DATA/$shape.session.db' -q ${COMMIT:+commit_count=$COMMIT}"
    timed sqlite3 "$DATA/$shape.shell.db" sqlite3 "$DATA/$shape.shell.db" ".import --csv $csv t"
    timed sqlite-utils "$DATA/$shape.utils.db" sqlite-utils insert "$DATA/$shape.utils.db" t "$csv" --csv --detect-types
  done
  python3 - "$shape" "$times" "$DATA" <<'PY'
import sqlite3, statistics, sys
shape, path, data = sys.argv[1], sys.argv[2], sys.argv[3]
runs = {}
for line in open(path):
    name, t0, t1, user, sys_ = line.split()
    runs.setdefault(name, []).append((float(t1) - float(t0), float(user) + float(sys_)))
dbs = {"import": "import", "import-existing": "existing", "session": "session", "sqlite3": "shell",
       "sqlite-utils": "utils"}
base = statistics.median(r[0] for r in runs["import"])
base_cpu = statistics.median(r[1] for r in runs["import"])
print(f"== {shape}")
types = {}
for name, db in dbs.items():
    con = sqlite3.connect(f"{data}/{shape}.{db}.db")
    n = con.execute("select count(*) from t").fetchone()[0]
    cols = con.execute("select name, type from pragma_table_info('t')").fetchall()
    first = con.execute("select * from t limit 1").fetchone() or ()
    stored = [type(v).__name__.replace("str", "text").replace("int", "integer").replace("float", "real")
              .replace("NoneType", "null") for v in first]
    types[name] = [f"{(t or '-').lower()}/{s}" for (c, t), s in zip(cols, stored)]
    t = statistics.median(r[0] for r in runs[name])
    cpu = statistics.median(r[1] for r in runs[name])
    print(f"  {name:15s} {n:>9,d} rows {t:7.2f} s {n / t / 1e6:6.3f} M rows/s, cpu {cpu:6.2f} s | "
          f"time / import's: wall {t / base:5.2f}, cpu {cpu / base_cpu:5.2f}")
    names = [c for c, _ in cols]
print("  types (declared/stored in the first row), columns: " + ", ".join(names))
for name, ts in types.items():
    print(f"  {name:15s} " + " ".join(ts))
PY
}

case "$which" in
  narrow) run_one narrow "${2:-1000000}" ;;
  wide) run_one wide "${2:-200000}" ;;
  messy) run_one messy "${2:-200000}" ;;
  all)
    run_one narrow "${2:-1000000}"
    run_one wide "${2:-200000}"
    run_one messy "${2:-200000}"
    ;;
esac
