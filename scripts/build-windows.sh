#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 and writes the two release
# artifacts into OUTDIR:
#   mirelo-log-editor-VERSION-windows-x64.zip  the programs and README.txt,
#                                              to unpack anywhere and run;
#   mirelo-log-editor-VERSION-setup.exe        an NSIS installer, per user.
# VERSION is the project version of the top CMakeLists.txt. The window
# (mirelo-log-editor) goes in when the build has it; without it the
# artifacts hold the converter alone and say so here.
# The zip is reproducible: its entries sorted, with the time of the last
# commit (SOURCE_DATE_EPOCH, if not given) and no extra attributes.
# Usage: scripts/build-windows.sh OUTDIR [BUILD_DIR]
#   BUILD_DIR (default build-win-release) is configured if it is new, as a
#   release build without tests; an existing one (scripts/check-windows.sh
#   passes its own) is only built.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [BUILD_DIR]" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")
cd "$(dirname "$0")/.."
build=${2:-build-win-release}

scripts/install-deps.sh g++-mingw-w64-x86-64-posix nsis zip

version=$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DMIRELO_GUI=OFF -DMIRELO_BENCH=OFF -DMIRELO_TESTS=OFF
fi
targets=(mirelo-log-convert)
editor=
if cmake --build "$build" --target help | grep -q '^mirelo-log-editor\(\.exe\)\?:'; then
  targets+=(mirelo-log-editor)
  editor=1
else
  echo "note: this build has no window (mirelo-log-editor); the artifacts hold the converter only" >&2
fi
cmake --build "$build" --target "${targets[@]}"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
files=(LICENSE.txt mirelo-log-convert.exe README.txt)
strip=x86_64-w64-mingw32-strip
"$strip" -o "$stage/mirelo-log-convert.exe" "$build/cli/mirelo-log-convert.exe"
if [ -n "$editor" ]; then
  exe=$(find "$build" -name mirelo-log-editor.exe -path '*win32*' | head -n 1)
  "$strip" -o "$stage/mirelo-log-editor.exe" "$exe"
  files=(mirelo-log-editor.exe "${files[@]}")
fi
# Notepad's own form: UTF-8 with a byte-order mark and CR LF line breaks.
{
  printf '\xEF\xBB\xBF'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows/README.txt
} >"$stage/README.txt"

# The licences of the programs and of what is linked into them, in the same
# form.
{
  printf '\xEF\xBB\xBF'
  sed -e 's/$/\r/' packaging/windows/LICENSE.txt
} >"$stage/LICENSE.txt"

zipfile=$out/mirelo-log-editor-$version-windows-x64.zip
rm -f "$zipfile"
(
  cd "$stage"
  touch -d "@$SOURCE_DATE_EPOCH" "${files[@]}"
  printf '%s\n' "${files[@]}" | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$zipfile" -@
)

setup=$out/mirelo-log-editor-$version-setup.exe
nsis_defines=(-DVERSION="$version" -DBINDIR="$stage" -DARTDIR="$PWD/resources" -DOUTFILE="$setup")
[ -z "$editor" ] || nsis_defines+=(-DEDITOR)
# The project's page, when the build sets one (MIRELO_HOMEPAGE).
homepage=$(sed -n 's/^MIRELO_HOMEPAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -z "$homepage" ] || nsis_defines+=(-DHOMEPAGE="$homepage")
makensis -V2 -INPUTCHARSET UTF8 "${nsis_defines[@]}" packaging/windows/installer.nsi

echo "$zipfile"
echo "$setup"
