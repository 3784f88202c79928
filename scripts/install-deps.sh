#!/usr/bin/env bash
# Installs every Debian package Tabulon needs to build, test and benchmark.
# Non-interactive and idempotent: when everything is already there it does nothing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev
  fonts-dejavu-core
  libpcre2-dev libsqlite3-dev sqlite3 libsqlcipher-dev libssl-dev
  libcurl4-openssl-dev nettle-dev
  zlib1g-dev libzstd-dev liblzma-dev libbz2-dev
  gzip zstd xz-utils bzip2
  libpq-dev postgresql pgloader
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  python3
  dpkg-dev file desktop-file-utils shared-mime-info groff-base
  sqlite-utils time
  xvfb openbox xdotool x11-utils imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
