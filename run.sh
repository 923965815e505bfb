#!/usr/bin/env bash
# Installs what is missing, builds the window and opens it.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to open the window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset); run it on a desktop or under xvfb-run" >&2
  exit 1
fi

scripts/install-deps.sh

# The same build folder and type as test.sh, so neither rebuilds the other's work.
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target mirelo-log-editor
exec "$build/ui/mirelo-log-editor"
