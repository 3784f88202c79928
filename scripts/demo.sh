#!/usr/bin/env bash
# Installs what is missing, builds Tabulon and runs it on a demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

echo
echo "== build/tabulon --version"
build/tabulon --version
echo
echo "== build/tabulon --help"
build/tabulon --help
