#!/usr/bin/env bash
# Builds the Debian package of Tabulon (build/tabulon_<version>_<arch>.deb) and checks it.
#   scripts/package.sh              build the package, list its contents, check files and dependencies
#   scripts/package.sh --self-test  also install it with dpkg, run the installed `tabulon --version`, remove it
set -euo pipefail
cd "$(dirname "$0")/.."

SELF_TEST=0
case "${1:-}" in
  "") ;;
  --self-test) SELF_TEST=1 ;;
  *) echo "package.sh: unknown option '$1' (use --self-test or nothing)" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh

BUILD_DIR=build
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" --target tabulon -j"$(nproc 2>/dev/null || echo 2)"

desktop-file-validate packaging/tabulon.desktop

rm -f "$BUILD_DIR"/tabulon_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD_DIR"/tabulon_*.deb)
echo "== $DEB"
dpkg-deb --info "$DEB"
echo "== contents"
CONTENTS=$(dpkg-deb --contents "$DEB")
echo "$CONTENTS"

fail() { echo "package.sh: $*" >&2; exit 1; }
for f in ./usr/bin/tabulon ./usr/libexec/tabulon/tabulon-desktop ./usr/share/applications/tabulon.desktop \
         ./usr/share/icons/hicolor/scalable/apps/tabulon.svg ./usr/share/mime/packages/tabulon.xml \
         ./usr/share/doc/tabulon/README.md; do
  grep -q " $f\$" <<<"$CONTENTS" || fail "the package lacks $f"
done
# Nothing of the build tree (tests, benchmarks) goes into the package.
if grep -E '_tests$|bench_|tabulon_screenshots' <<<"$CONTENTS"; then fail "the package holds build-only files"; fi
DEPENDS=$(dpkg-deb --field "$DEB" Depends)
for lib in libsqlite3 libqt6widgets6 libpcre2-8 libcurl; do
  grep -q "$lib" <<<"$DEPENDS" || fail "Depends does not name $lib: $DEPENDS"
done

if [ "$SELF_TEST" = 1 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  if dpkg-query -W -f='${Status}' tabulon 2>/dev/null | grep -q "install ok installed"; then
    fail "tabulon is already installed here; remove it before the self-test"
  fi
  $SUDO dpkg -i "$DEB"
  trap '$SUDO dpkg -r tabulon >/dev/null' EXIT
  VERSION=$(/usr/bin/tabulon --version)
  echo "installed: $VERSION"
  grep -q "^tabulon " <<<"$VERSION" || fail "the installed program answered '$VERSION' to --version"
  # Without a display the desktop executable itself answers: the command finds it.
  NODISPLAY=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/tabulon 2>&1 || true)
  grep -q "no display" <<<"$NODISPLAY" || fail "the installed command did not start the desktop: $NODISPLAY"
  $SUDO dpkg -r tabulon
  trap - EXIT
  [ ! -e /usr/bin/tabulon ] || fail "/usr/bin/tabulon is still there after removal"
  echo "self-test passed: installed, ran, removed"
fi
