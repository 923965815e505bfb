#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Usage: scripts/install-deps.sh [extra-package ...]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n libgl-dev
  xvfb openbox xdotool  # the big pane's scroll bars clicked on an X server of the tests' own
  libjpeg62-turbo-dev
  fonts-ipafont-gothic fonts-noto-cjk
  # The save tests make a small btrfs (copy on write) and a small ext4 on a
  # loop device.
  btrfs-progs e2fsprogs
  gettext locales libc-l10n
  # Real Japanese text, which the encoding tests turn into code page 932 to
  # measure the detection of damaged UTF-8 against.
  manpages-ja
  # The busy state reads Qt's X connection (libxcb); the window's input
  # during a command is tested under a real X server with a window manager
  # and synthetic input (xprop tells when the window manager is up).
  libxcb1-dev xvfb openbox xdotool x11-utils
  # The copy's RTF and HTML are laid out by LibreOffice Writer (headless, no
  # GUI toolkit) and read back from the PDF with pdftotext and pdffonts.
  libreoffice-writer-nogui poppler-utils
  "$@"
)

# The command line's messages are tested in Japanese as well as in the C
# locale: the Japanese locale must exist.
ensure_japanese_locale() {
  locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' && return 0
  echo "Generating the locale ja_JP.UTF-8"
  "${sudo[@]}" sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
if [ ${#missing[@]} -eq 0 ]; then
  ensure_japanese_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
# Another apt-get at work (an unattended upgrade, a second build) is waited
# for, not taken for a failure: dpkg's lock with apt's own timeout, the
# archives' lock (which has none) by trying again.
apt() {
  local try
  for try in 1 2 3 4 5 6; do
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null && return 0
    [ "$try" = 6 ] || { echo "apt-get failed; trying again in 20 s" >&2; sleep 20; }
  done
  return 1
}
apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"
ensure_japanese_locale
