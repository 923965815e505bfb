#!/usr/bin/env bash
# Cross-builds the engine, the file unit and the command-line converter with
# their tests for 64-bit Windows with MinGW-w64 and runs the tests under
# Wine, then checks that mirelo-log-convert.exe gives the same bytes as the
# Linux converter and replaces files under the same contract
# (scripts/compare-windows-convert.sh). Wine runs unattended: a scratch
# prefix made before the tests, no display, no console input, no log, and
# none of the .NET and browser installers that would otherwise ask to be
# downloaded.
# Usage: scripts/check-windows.sh [BUILD_DIR [LINUX_CONVERTER]]
#   BUILD_DIR defaults to build-win; without LINUX_CONVERTER the Linux
#   converter is built in BUILD_DIR-linux.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
linux_convert=${2:-}

scripts/install-deps.sh g++-mingw-w64-x86-64-posix googletest wine wine64

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The Wine server outlives the last program for a few seconds: stop this
# prefix's server before its folder goes.
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

# The prefix is made while the build runs; it takes half a minute.
wine wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1 &
wineboot=$!

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELO_GUI=OFF -DMIRELO_BENCH=OFF -DMIRELO_WERROR=ON
cmake --build "$build"

wait "$wineboot" || { cat "$scratch/wineboot.log"; exit 1; }
wineserver -w
ctest --test-dir "$build" --output-on-failure </dev/null

if [ -z "$linux_convert" ]; then
  cmake -S . -B "$build-linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELO_GUI=OFF -DMIRELO_BENCH=OFF \
    -DMIRELO_WERROR=ON
  cmake --build "$build-linux" --target mirelo-log-convert
  linux_convert=$build-linux/cli/mirelo-log-convert
fi
scripts/compare-windows-convert.sh "$linux_convert" "$build/cli/mirelo-log-convert.exe"
