#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it as a user
# would get it: the desktop entry validates, the package unpacked into a
# scratch root converts a sample log to exactly the bytes of the build's own
# converter, the unpacked window answers --help and --version without a
# display, and lintian reports no error.
# Usage: scripts/check-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

[ -f "$build/CMakeCache.txt" ] || { echo "no build in $build: run ./test.sh (or configure and build) first" >&2; exit 1; }
scripts/install-deps.sh dpkg-dev file lintian desktop-file-utils

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --build "$build"
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log") || { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Depends

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for path in usr/bin/mirelo-log-convert usr/bin/mirelo-log-editor \
    usr/share/applications/mirelo-log-editor.desktop \
    usr/share/icons/hicolor/32x32/apps/mirelo-log-editor.png \
    usr/share/man/man1/mirelo-log-convert.1.gz usr/share/man/man1/mirelo-log-editor.1.gz \
    usr/share/doc/mirelo-log-editor/copyright usr/share/doc/mirelo-log-editor/changelog.gz; do
  [ -f "$root/$path" ] || { echo "not in the package: /$path" >&2; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/mirelo-log-editor.desktop"

# A log with CR LF, LF and CR breaks, a long name, a NUL and bytes that are
# not code page 932 text; converted with several option sets by the packaged
# converter and by the build's, which must agree byte for byte.
log=$scratch/log.txt
{
  printf '太郎の発言:(12:34:56)\r\n こんにちは\r\n 元気？\n' | iconv -f UTF-8 -t CP932
  printf 'ながいなまえのひとの発言:(12:35:01)\r はい\r' | iconv -f UTF-8 -t CP932
  printf ' bad \x80\xff\x81 \0 bytes\n'
} >"$log"
for options in "" "--keep-time" "--no-shorten --space" "--width 5" "--width 0 --keep-time"; do
  # shellcheck disable=SC2086  # the options are words
  "$root/usr/bin/mirelo-log-convert" $options -o "$scratch/packaged.txt" "$log"
  # shellcheck disable=SC2086
  "$build/cli/mirelo-log-convert" $options "$log" >"$scratch/built.txt"
  cmp "$scratch/packaged.txt" "$scratch/built.txt" || { echo "outputs differ with options: $options" >&2; exit 1; }
  [ -s "$scratch/built.txt" ] || { echo "empty output with options: $options" >&2; exit 1; }
done
echo "packaged converter: same bytes as the build's on the sample log"

if [ -f "$build/ui/mirelo-log-editor" ]; then
  # No display: the answers must come before any window is opened.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/mirelo-log-editor" --version
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/mirelo-log-editor" --help >/dev/null
fi

# Errors fail the check; warnings and notes are shown.
lintian --fail-on error --display-info "$deb"
echo "lintian: no errors"
