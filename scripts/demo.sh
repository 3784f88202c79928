#!/usr/bin/env bash
# Installs what is missing, builds Tabulon and runs a demo import from the
# command line: a CSV file with a header, quoted values, dates, a NULL text and
# one row that repeats a key (rejected) goes into a typed SQLite table through a saved session.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

DEMO="$(pwd)/build/demo"
rm -rf "$DEMO"
mkdir -p "$DEMO"
# Keep the demo's settings and logs away from the user's own.
export XDG_DATA_HOME="$DEMO/data" XDG_CONFIG_HOME="$DEMO/config" XDG_DOCUMENTS_DIR="$DEMO/documents"

cat > "$DEMO/people.csv" <<'CSV'
id,name,born,score,city
1,"Ann Smith",1985-03-14,12.5,Oslo
2,"Bob ""Bobby"" Jones",1990-11-02,7,Rome
3,"Chloé Dubois",1978-07-30,NA,Lyon
2,Dmitri,1995-05-05,3.25,Kyiv
5,"Eve, the second",2001-01-01,100,"New
York"
CSV

cat > "$DEMO/create.sql" <<'SQL'
create table people (
  id integer primary key,
  name text not null,
  born date,
  score real,
  city text
);
SQL

cat > "$DEMO/people.ldr" <<LDR
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceFile=$DEMO/people.csv
SourceEncodingName=UTF-8
TxtStartRow=1
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
SourceMultiLine=-1
DestTable=people
LoadType=1
DestFields=id#integer##|name#text##|born#date#yyyy-mm-dd#|score#real##NA|city#text##
ErrorsToAllow=10
LDR

TABULON="$(pwd)/build/tabulon"
echo "== creating the table: tabulon sqlite_database=demo.db dest_sql=create.sql"
: > "$DEMO/demo.db"  # an empty file is an empty database
"$TABULON" "sqlite_database=$DEMO/demo.db" "dest_sql=$DEMO/create.sql" "logfile=$DEMO/create.log"

echo "== importing: tabulon session=people.ldr logfile=import.log sqlite_database=demo.db"
set +e
"$TABULON" "session=$DEMO/people.ldr" "logfile=$DEMO/import.log" "sqlite_database=$DEMO/demo.db"
status=$?
set -e
echo "exit status: $status (0 all rows imported, 1 some rows rejected, 2 nothing ran)"

echo
echo "== rows in the table"
sqlite3 -header -column "$DEMO/demo.db" "select count(*) as imported_rows from people;" \
  "select id, name, born, typeof(born) as born_type, score, replace(replace(city, char(13), ''), char(10), ' / ') as city from people;"
echo
echo "== the log ($DEMO/import.log)"
cat "$DEMO/import.log"
if [ -f "$DEMO/people_bad.txt" ]; then
  echo
  echo "== rejected rows ($DEMO/people_bad.txt)"
  cat "$DEMO/people_bad.txt"
fi
