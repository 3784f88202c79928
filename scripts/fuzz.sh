#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan (build-fuzz/)
# and runs one of them.
#   scripts/fuzz.sh                 list the targets
#   scripts/fuzz.sh NAME [SECONDS]  run fuzz_NAME for SECONDS (default 60) on a
#                                   corpus kept in build-fuzz/corpus/NAME, seeded
#                                   from tests/fuzz/seeds/NAME
# A finding stops the run and is saved under build-fuzz/artifacts/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTABULON_FUZZ=ON -DTABULON_WITH_UI=OFF -DTABULON_BUILD_BENCH=OFF
fi
if [ $# -eq 0 ]; then
  # The build tool's own target list; "help" of the Ninja generator omits them.
  ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): .*/\1/p' | sort -u | sed 's/^fuzz_//'
  exit 0
fi
cmake --build build-fuzz -j2 --target "fuzz_$1"
mkdir -p "build-fuzz/corpus/$1" "build-fuzz/artifacts/$1"
seeds=()
[ -d "tests/fuzz/seeds/$1" ] && seeds=("tests/fuzz/seeds/$1")
# halt_on_error: a UBSan report (not only an ASan one) stops the run and saves
# its input as an artifact.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
"build-fuzz/fuzz_$1" -artifact_prefix="build-fuzz/artifacts/$1/" -max_total_time="${2:-60}" -max_len=65536 \
  -rss_limit_mb=2048 -print_final_stats=1 "build-fuzz/corpus/$1" "${seeds[@]}"
