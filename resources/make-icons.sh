#!/usr/bin/env bash
# Renders the application icon resources/icon.svg at the sizes desktops ask
# for, into resources/icons/<N>.png, with rsvg-convert (Debian package
# librsvg2-bin). Developers run it after changing icon.svg and commit the
# results; the build only installs and embeds the committed files.
# Usage: resources/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p icons
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png icon.svg --output "icons/$size.png"
done
