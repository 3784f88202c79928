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
cmake --build "$BUILD_DIR" --target tabulon tabulon_manpage -j"$(nproc 2>/dev/null || echo 2)"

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
         ./usr/share/doc/tabulon/README.md ./usr/share/man/man1/tabulon.1.gz \
         ./usr/share/bash-completion/completions/tabulon; do
  grep -q " $f\$" <<<"$CONTENTS" || fail "the package lacks $f"
done
# The manual page and the completion as packaged: the page has its sections and
# names the import's options; the completion is sound bash that completes them.
PKG_DIR=$(mktemp -d)
dpkg-deb -x "$DEB" "$PKG_DIR"
MAN_TEXT=$(zcat "$PKG_DIR/usr/share/man/man1/tabulon.1.gz")
for part in '^\.TH TABULON 1' '^\.SH SYNOPSIS' '^\.SH EXIT STATUS' '^\.SH FILES' '^\.SH EXAMPLES' 'dry\\-run' 'save\\-session'; do
  grep -q "$part" <<<"$MAN_TEXT" || fail "the manual page lacks $part"
done
if command -v groff >/dev/null; then
  WARNINGS=$(zcat "$PKG_DIR/usr/share/man/man1/tabulon.1.gz" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [ -z "$WARNINGS" ] || fail "the manual page does not format cleanly: $WARNINGS"
fi
COMPLETION="$PKG_DIR/usr/share/bash-completion/completions/tabulon"
bash -n "$COMPLETION" || fail "the bash completion is not valid bash"
WORDS=$(bash -c 'source "$1"; COMP_WORDS=(tabulon import a.csv --dry); COMP_CWORD=3; _tabulon; echo "${COMPREPLY[*]}"' _ "$COMPLETION")
[ "$WORDS" = "--dry-run" ] || fail "the bash completion completes 'tabulon import a.csv --dry' as '$WORDS'"
rm -rf "$PKG_DIR"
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
  # The installed manual page and completion are found where man and bash look.
  if command -v man >/dev/null; then
    man -w tabulon >/dev/null || fail "man does not find the installed manual page"
  fi
  [ -f /usr/share/bash-completion/completions/tabulon ] || fail "the bash completion is not installed"
  $SUDO dpkg -r tabulon
  trap - EXIT
  [ ! -e /usr/bin/tabulon ] || fail "/usr/bin/tabulon is still there after removal"
  echo "self-test passed: installed, ran, removed"
fi
