# The typed table of each generated shape and its session field list; sourced by
# the end-to-end scripts.

table_sql() {
  case "$1" in
    narrow) echo "create table t (id integer primary key, name text, born date, amount real, flag integer, city text);" ;;
    messy) echo "create table t (id integer primary key, title text, note text, amount real);" ;;
    wide)
      local cols="id integer primary key" k
      for k in $(seq 1 29); do
        case $((k % 4)) in 0) cols+=", c$(printf %02d "$k") text" ;; 1) cols+=", c$(printf %02d "$k") integer" ;;
          2) cols+=", c$(printf %02d "$k") real" ;; 3) cols+=", c$(printf %02d "$k") date" ;; esac
      done
      echo "create table t ($cols);" ;;
  esac
}

dest_fields() {
  case "$1" in
    narrow) echo "id#integer##|name#text##|born#date#yyyy-mm-dd#|amount#real##|flag#integer##|city#text##" ;;
    messy) echo "id#integer##|title#text##|note#text##|amount#real##" ;;
    wide)
      local f="id#integer##" k
      for k in $(seq 1 29); do
        local c="c$(printf %02d "$k")"
        case $((k % 4)) in 0) f+="|$c#text##" ;; 1) f+="|$c#integer##" ;; 2) f+="|$c#real##" ;; 3) f+="|$c#date#yyyy-mm-dd#" ;; esac
      done
      echo "$f" ;;
  esac
}
