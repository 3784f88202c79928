#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan (build-fuzz/)
# and runs one of them.
#   scripts/fuzz.sh                 list the targets
#   scripts/fuzz.sh NAME [SECONDS]  run fuzz_NAME for SECONDS (default 60) on a
#                                   corpus kept in build-fuzz/corpus/NAME
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTABULON_FUZZ=ON -DTABULON_WITH_UI=OFF -DTABULON_BUILD_BENCH=OFF
fi
if [ $# -eq 0 ]; then
  cmake --build build-fuzz -j2 --target help | grep -o 'fuzz_[a-z0-9_]*' | sort -u
  exit 0
fi
cmake --build build-fuzz -j2 --target "fuzz_$1"
mkdir -p "build-fuzz/corpus/$1"
seeds=()
[ -d "tests/fuzz/seeds/$1" ] && seeds=("tests/fuzz/seeds/$1")
mkdir -p "build-fuzz/artifacts/$1"
ASAN_OPTIONS=detect_leaks=1 "build-fuzz/fuzz_$1" -artifact_prefix="build-fuzz/artifacts/$1/" -max_total_time="${2:-60}" -max_len=65536 -rss_limit_mb=2048 \
  "build-fuzz/corpus/$1" "${seeds[@]}"
