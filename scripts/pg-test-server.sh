#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests (and for trying things by hand).
#   scripts/pg-test-server.sh start   initdb into a temporary folder and start the server
#   scripts/pg-test-server.sh env     print the export lines that point libpq and the tests at it
#   scripts/pg-test-server.sh stop    stop the server and remove its folder
# Commits are not forced to disk (fsync off): a throwaway cluster needs no
# crash safety, but a commit the server confirmed survives stopping it.
# The server listens on a Unix socket in its folder and on 127.0.0.1 at a free
# port. Its superuser "tabulon" logs on without a password over the socket and
# with the password below over TCP, so logon failures can be tested. Run as root,
# the cluster belongs to an unprivileged user (the server refuses to run as root).
# TABULON_PG_STATE names the file that remembers the running cluster
# (default /tmp/tabulon-pg-test-<uid>.env).
set -euo pipefail

STATE="${TABULON_PG_STATE:-/tmp/tabulon-pg-test-$(id -u).env}"
PASSWORD="tabulon-test-pw"

bindir() {
  local d
  for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && { echo "$d"; return; }
  done
  command -v initdb >/dev/null && { dirname "$(command -v initdb)"; return; }
  echo "pg-test-server: no PostgreSQL server found (apt-get install postgresql)" >&2
  exit 1
}

# Runs a server program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$OWNER" -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

start() {
  if [ -f "$STATE" ]; then
    # shellcheck disable=SC1090
    . "$STATE"
    if [ -n "${TABULON_PG_DIR:-}" ] && [ -f "$TABULON_PG_DIR/data/postmaster.pid" ]; then
      echo "pg-test-server: already running in $TABULON_PG_DIR" >&2
      return 0
    fi
    rm -f "$STATE"
  fi
  local bin dir port
  bin="$(bindir)"
  dir="$(mktemp -d /tmp/tabulon-pg.XXXXXX)"
  port="$(free_port)"
  OWNER="$(id -un)"
  if [ "$(id -u)" -eq 0 ]; then
    OWNER=nobody
    chown "$OWNER" "$dir"
  fi
  chmod 700 "$dir"
  printf '%s\n' "$PASSWORD" > "$dir/pwfile"
  [ "$(id -u)" -eq 0 ] && chown "$OWNER" "$dir/pwfile"
  # Trust over the socket (the tests' own logons), a password over TCP.
  as_owner "$bin/initdb" -D "$dir/data" -U tabulon --pwfile="$dir/pwfile" -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  rm -f "$dir/pwfile"
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
    -o "-k $dir -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c max_connections=60" \
    >/dev/null || { cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; }
  cat > "$STATE" <<EOF
TABULON_PG_DIR=$dir
TABULON_PG_BIN=$bin
TABULON_PG_OWNER=$OWNER
TABULON_PG_PORT=$port
EOF
  echo "pg-test-server: running in $dir, port $port" >&2
}

stop() {
  [ -f "$STATE" ] || return 0
  # shellcheck disable=SC1090
  . "$STATE"
  OWNER="$TABULON_PG_OWNER"
  if [ -f "$TABULON_PG_DIR/data/postmaster.pid" ]; then
    as_owner "$TABULON_PG_BIN/pg_ctl" -D "$TABULON_PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$TABULON_PG_DIR" in /tmp/tabulon-pg.*) rm -rf "$TABULON_PG_DIR" ;; esac
  rm -f "$STATE"
}

env_lines() {
  [ -f "$STATE" ] || { echo "pg-test-server: not running (start it first)" >&2; exit 1; }
  # shellcheck disable=SC1090
  . "$STATE"
  cat <<EOF
export PGHOST=$TABULON_PG_DIR
export PGPORT=$TABULON_PG_PORT
export PGUSER=tabulon
export PGDATABASE=postgres
export TABULON_PG_DIR=$TABULON_PG_DIR
export TABULON_PG_BIN=$TABULON_PG_BIN
export TABULON_PG_OWNER=$TABULON_PG_OWNER
export TABULON_PG_PORT=$TABULON_PG_PORT
export TABULON_PG_PASSWORD=$PASSWORD
EOF
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) env_lines ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
