#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   scripts/test.sh          the normal build (build/)
#   scripts/test.sh --asan   with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Folders are layers; an include that climbs them fails the run.
python3 scripts/check-layers.py

BUILD_DIR=build
if [ "${1:-}" = "--asan" ]; then
  BUILD_DIR=build-asan
  bash scripts/build.sh --asan
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  bash scripts/build.sh
fi

# A throwaway PostgreSQL cluster for the tests of the PostgreSQL target, removed
# however the run ends.
export TABULON_PG_STATE="${TABULON_PG_STATE:-/tmp/tabulon-pg-test-$$.env}"
# (an absolute path: a failing step leaves the shell in the build folder)
trap "bash '$PWD/scripts/pg-test-server.sh' stop" EXIT
bash scripts/pg-test-server.sh start
eval "$(bash scripts/pg-test-server.sh env)"

cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)" --timeout 600
cd ..

# The real desktop program under an X server, driven by keyboard, then quit.
python3 tests/desktop/real_program.py "$BUILD_DIR"

# The Debian package builds and holds what it should (the normal build only).
if [ "$BUILD_DIR" = build ]; then
  bash scripts/package.sh >/dev/null
  echo "package: $(ls build/tabulon_*.deb) built and checked"
fi
