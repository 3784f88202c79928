#!/usr/bin/env bash
# Configures (once) and builds Tabulon into build/ (or build-asan/ with --asan).
# Extra arguments after the options go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=build
CMAKE_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--asan" ]; then
  shift
  BUILD_DIR=build-asan
  CMAKE_ARGS+=(-DTABULON_SANITIZE=ON -DTABULON_BUILD_BENCH=OFF)
fi
CMAKE_ARGS+=("$@")

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" "${CMAKE_ARGS[@]}"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" "${CMAKE_ARGS[@]}"
fi
cmake --build "$BUILD_DIR" -j"$(nproc 2>/dev/null || echo 2)"
