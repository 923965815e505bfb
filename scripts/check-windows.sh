#!/usr/bin/env bash
# Cross-builds the encodings, the engine, the file unit, the document, the
# command-line converter and the native window with their tests for 64-bit
# Windows with MinGW-w64 and runs the tests under Wine (the window's suite on
# an Xvfb display, with the Japanese font names mapped to the IPA fonts),
# then checks that the code page 932 tables built from
# Windows' own code page are the same as those built from glibc's, code by
# code, and that mirelo-log-convert.exe gives the same bytes as the Linux
# converter and replaces files under the same contract
# (scripts/compare-windows-convert.sh); then builds the release artifacts
# (scripts/build-windows.sh) and installs, runs and uninstalls the installer
# (scripts/check-windows-installer.sh). Wine runs unattended: a scratch
# prefix made before the tests, no display, no console input, no log, and
# none of the .NET and browser installers that would otherwise ask to be
# downloaded.
# Usage: scripts/check-windows.sh [BUILD_DIR [LINUX_CONVERTER]]
#   BUILD_DIR defaults to build-win; without LINUX_CONVERTER the Linux
#   converter is built in BUILD_DIR-linux. The Linux tables come from
#   tests/encoding/cp932_tables_dump of LINUX_CONVERTER's build, or are built
#   in BUILD_DIR-linux when that build has none.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
linux_convert=${2:-}

scripts/install-deps.sh g++-mingw-w64-x86-64-posix googletest wine wine64 nsis zip xvfb xdotool python3
# A Japanese locale, so that Wine can be started as a Japanese system (code
# page 932) for the converter's names and messages.
scripts/install-deps.sh locales
if ! locale -a | grep -qix 'ja_JP.utf8'; then
  if [ "$(id -u)" -eq 0 ]; then localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8; else sudo localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8; fi
fi

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The Wine server outlives the last program for a few seconds: stop this
# prefix's server before its folder goes.
xvfb=
trap 'wineserver -k 2>/dev/null || true; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT

# The prefix is made while the build runs; it takes half a minute.
wine wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1 &
wineboot=$!

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELO_GUI=OFF -DMIRELO_BENCH=OFF -DMIRELO_WERROR=ON
cmake --build "$build"

wait "$wineboot" || { cat "$scratch/wineboot.log"; exit 1; }
wineserver -w
scripts/wine-japanese-fonts.sh

# The window's suite draws: a display of its own, picked by Xvfb.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$scratch/display") ctest --test-dir "$build" --output-on-failure </dev/null

linux_dump=
[ -n "$linux_convert" ] && linux_dump=$(dirname "$linux_convert")/../tests/encoding/cp932_tables_dump
if [ -z "$linux_convert" ] || [ ! -x "$linux_dump" ]; then
  cmake -S . -B "$build-linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELO_GUI=OFF -DMIRELO_BENCH=OFF \
    -DMIRELO_WERROR=ON
  targets=(cp932_tables_dump)
  [ -z "$linux_convert" ] && targets+=(mirelo-log-convert)
  cmake --build "$build-linux" --target "${targets[@]}"
  linux_dump=$build-linux/tests/encoding/cp932_tables_dump
  linux_convert=${linux_convert:-$build-linux/cli/mirelo-log-convert}
fi

# Every single byte, every pair and every character of the Basic
# Multilingual Plane: the same character and the same code from Windows'
# code page 932 (Wine's copy of it) as from glibc's "CP932".
"$linux_dump" >"$scratch/tables-glibc.txt"
wine "$build/tests/encoding/cp932_tables_dump.exe" </dev/null >"$scratch/tables-windows.txt"
if ! diff -u --label glibc --label windows "$scratch/tables-glibc.txt" "$scratch/tables-windows.txt"; then
  echo "FAIL: the code page 932 tables built on Windows differ from glibc's (lines above)" >&2
  exit 1
fi
echo "code page 932 tables: $(wc -l <"$scratch/tables-glibc.txt") lines, the same on Windows as from glibc"

seconds() { echo "time: $1: $(($(date +%s) - $2)) s"; }
started=$(date +%s)
scripts/compare-windows-convert.sh "$linux_convert" "$build/cli/mirelo-log-convert.exe"
seconds "the converter under Wine" "$started"

# The release artifacts from this build, and the installer run silently in
# this run's prefix, then its uninstaller.
started=$(date +%s)
scripts/build-windows.sh "$scratch/release" "$build"
seconds "the release artifacts" "$started"
started=$(date +%s)
scripts/check-windows-installer.sh "$scratch"/release/mirelo-log-editor-*-setup.exe "$linux_convert"
seconds "the installer under Wine" "$started"
