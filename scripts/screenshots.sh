#!/usr/bin/env bash
# Renders every desktop window (filled with sample data) to build/screenshots/*.png
# on the offscreen platform: <name>.png at the window's own size, then
# <name>@1280x800.png and <name>@1920x1080.png. Names given as arguments render
# only those windows. Windows are registered in tests/ui/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" --target tabulon_screenshots -j"$(nproc 2>/dev/null || echo 2)"
rm -rf "$BUILD_DIR/screenshots"
# The PostgreSQL windows show a real server: a throwaway one unless a test run's
# server is given (TABULON_PG_DIR); without PostgreSQL they are skipped.
if [ -z "${TABULON_PG_DIR:-}" ]; then
  export TABULON_PG_STATE="${TABULON_PG_STATE:-/tmp/tabulon-pg-shots-$$.env}"
  if [ ! -f "$TABULON_PG_STATE" ]; then
    trap "bash '$PWD/scripts/pg-test-server.sh' stop" EXIT
    bash scripts/pg-test-server.sh start || echo "screenshots: no PostgreSQL server, its windows are skipped" >&2
  fi
  if [ -f "$TABULON_PG_STATE" ]; then eval "$(bash scripts/pg-test-server.sh env)"; fi
fi
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tabulon_screenshots" --out "$BUILD_DIR/screenshots" "$@"
