#!/usr/bin/env bash
# Makes (once) and unpacks a minimal Debian 12 root for trying the packages
# as a new user gets them: debootstrap's minbase variant with the main,
# updates and security suites, nothing recommended, and the package lists of
# the day it was made. The root is kept as a tarball under
# /var/cache/mirelo-log-editor (MIRELO_ROOT_CACHE) and made again when it is
# more than a week old; apt's downloaded packages are kept beside it.
# Usage: scripts/debian-root.sh TARGET_DIR
set -euo pipefail
target=$1
cache=${MIRELO_ROOT_CACHE:-/var/cache/mirelo-log-editor}
mirror=${MIRELO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
tarball=$cache/bookworm-minbase.tar.gz

mkdir -p "$cache/archives/partial"
if [ ! -f "$tarball" ] || [ -n "$(find "$tarball" -mtime +7)" ]; then
  echo "making the minimal Debian root (debootstrap, once a week)"
  fresh=$(mktemp -d)
  debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log"; rm -rf "$fresh"; exit 1; }
  cat >"$fresh/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
  # Recommends stay out, as they would for a user who turned them off:
  # the window must work without them.
  echo 'APT::Install-Recommends "false";' >"$fresh/etc/apt/apt.conf.d/90no-recommends"
  # No services start in the root.
  printf '#!/bin/sh\nexit 101\n' >"$fresh/usr/sbin/policy-rc.d"
  chmod 755 "$fresh/usr/sbin/policy-rc.d"
  rm -f "$fresh"/var/cache/apt/archives/*.deb
  tar -C "$fresh" -czf "$tarball.new" .
  mv "$tarball.new" "$tarball"
  rm -rf "$fresh"
fi
mkdir -p "$target"
tar -C "$target" -xzf "$tarball"
