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
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tabulon_screenshots" --out "$BUILD_DIR/screenshots" "$@"
