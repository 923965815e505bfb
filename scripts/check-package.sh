#!/usr/bin/env bash
# Builds the two Debian packages from a finished build and checks them as a
# Debian maintainer and a new user would meet them:
#   1. what each package holds and depends on (the converter: only the C and
#      C++ libraries); the desktop entry and the AppStream metadata validate;
#      lintian --pedantic finds no error, warning or pedantic tag;
#   2. a second build of the packaged programs in another folder, with
#      SOURCE_DATE_EPOCH from the last commit, gives byte-identical packages;
#   3. in a minimal Debian 12 root (scripts/debian-root.sh, cached), apt-get
#      installs the converter alone, then the window, without their
#      Recommends; the converter converts a sample log to the bytes of the
#      build's own; the window, given the log as FILE under Xvfb, draws its
#      text, and its open dialog is Japanese without Qt's translations; the
#      root's fonts hold every code page 932 character without the CJK fonts
#      that are only recommended; purging both leaves none of their files.
# Prints how long each part took.
# Usage: scripts/check-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=${1:-build}
build=$(cd "$build" && pwd)

[ -f "$build/CMakeCache.txt" ] || { echo "no build in $build: run ./test.sh (or configure and build) first" >&2; exit 1; }
scripts/install-deps.sh dpkg-dev debhelper file lintian gettext g++-mingw-w64-x86-64-posix desktop-file-utils appstream debootstrap xvfb xdotool \
  imagemagick-6.q16 binutils ccache

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

scratch=$(mktemp -d)
root=$scratch/root
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  for mount in "$root/var/cache/apt/archives" "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$mount" 2>/dev/null && umount -l "$mount"
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

started=$SECONDS
lap() { echo "-- $1: $((SECONDS - started)) s"; started=$SECONDS; }

# The packages as Debian builds them: dpkg-buildpackage on a clean copy of
# the last commit (debian/), beside the upstream tarball made from the same
# commit. The suites already ran on the build: nocheck.
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${version%-*}
build_packages() { # OUTPUT_DIR FOLDER_NAME UMASK
  local out=$1 tree=$1/$2
  mkdir -p "$out"
  git -C "$source" archive --format=tar --prefix="$2/" HEAD -- . ':!debian' | gzip -9n >"$out/mirelo-log-editor_$upstream.orig.tar.gz"
  git -C "$source" archive --format=tar --prefix="$2/" HEAD | tar -C "$out" -x
  (cd "$tree" && umask "$3" && DEB_BUILD_OPTIONS="nocheck parallel=6" DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -us -uc >"$out/build.log" 2>&1) ||
    { tail -40 "$out/build.log"; exit 1; }
}
build_packages "$scratch/out" "mirelo-log-editor-$upstream" 022
convert_deb=$(echo "$scratch"/out/mirelo-log-convert_*.deb)
editor_deb=$(echo "$scratch"/out/mirelo-log-editor_*.deb)
changes=$(echo "$scratch"/out/mirelo-log-editor_*.changes)
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 4 ] || { echo "expected two packages and their -dbgsym:" >&2; ls "$scratch/out" >&2; exit 1; }
for deb in "$convert_deb" "$editor_deb"; do
  [ -f "$deb" ] || { echo "missing package: $deb" >&2; ls "$scratch/out" >&2; exit 1; }
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
  dpkg-deb -f "$deb" Package Version Depends Recommends
done
lap "packages made"

# --- 1. Contents, dependencies, metadata, lintian ---------------------------
unpacked=$scratch/unpacked
dpkg-deb -x "$convert_deb" "$unpacked"
dpkg-deb -x "$editor_deb" "$unpacked"
for path in usr/bin/mirelo-log-convert usr/share/man/man1/mirelo-log-convert.1.gz \
    usr/share/locale/ja/LC_MESSAGES/mirelo-log-convert.mo \
    usr/share/bash-completion/completions/mirelo-log-convert usr/share/zsh/vendor-completions/_mirelo-log-convert \
    usr/share/doc/mirelo-log-convert/copyright usr/share/doc/mirelo-log-convert/changelog.gz \
    usr/share/doc/mirelo-log-convert/changelog.Debian.gz \
    usr/bin/mirelo-log-editor usr/share/man/man1/mirelo-log-editor.1.gz \
    usr/share/applications/mirelo-log-editor.desktop usr/share/icons/hicolor/scalable/apps/mirelo-log-editor.svg \
    usr/share/doc/mirelo-log-editor/copyright usr/share/doc/mirelo-log-editor/changelog.gz; do
  [ -f "$unpacked/$path" ] || { echo "not in the packages: /$path" >&2; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
  icon=$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/mirelo-log-editor.png
  [ "$(identify-im6.q16 -format %wx%h "$icon")" = "${size}x${size}" ] || { echo "bad icon: $icon" >&2; exit 1; }
done
# The converter needs nothing beyond the C and C++ libraries.
depends=$(dpkg-deb -f "$convert_deb" Depends)
for dependency in ${depends//,/ }; do
  case $dependency in
    libc6 | libgcc-s1 | libstdc++6 | \(* | *\)) ;;
    *) echo "mirelo-log-convert depends on $dependency" >&2; exit 1 ;;
  esac
done
# Hardened (lintian below checks the fortified calls), and no RUNPATH.
# (Each tool's output is taken whole first: grep -q would stop reading
# early, and pipefail would count the writer's broken pipe as a failure.)
for program in "$unpacked"/usr/bin/*; do
  dynamic=$(readelf -d "$program")
  headers=$(readelf -lW "$program")
  symbols=$(readelf -sW --dyn-syms "$program")
  grep -q 'BIND_NOW' <<<"$dynamic" || { echo "$program: not bound at start" >&2; exit 1; }
  grep -q 'RUNPATH\|RPATH' <<<"$dynamic" && { echo "$program has a RUNPATH" >&2; exit 1; }
  grep -q 'GNU_RELRO' <<<"$headers" || { echo "$program: no RELRO" >&2; exit 1; }
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$program: no stack protector" >&2; exit 1; }
done
desktop-file-validate "$unpacked/usr/share/applications/mirelo-log-editor.desktop"
bash -n "$unpacked/usr/share/bash-completion/completions/mirelo-log-convert"
appstreamcli validate --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml
# The binary packages: nothing at all; the source: no error or warning (it
# has no Homepage nor upstream bug tracker while the project names none).
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$convert_deb" "$editor_deb"
lintian --pedantic --display-info --fail-on error,warning "$changes"
echo "lintian --pedantic: nothing to report on the packages, no error or warning on the source"
lap "contents, metadata and lintian"

# --- 2. Two builds, the same bytes ------------------------------------------
# A second build in another folder of another name, under umask 002.
build_packages "$scratch/again/elsewhere" "tree-$upstream" 002
for deb in "${debs[@]}"; do
  cmp "$deb" "$scratch/again/elsewhere/$(basename "$deb")" || { echo "two builds differ: $(basename "$deb")" >&2; exit 1; }
done
echo "a second build (another folder, umask 002) gives the same bytes"
lap "second build"

# --- 2b. A builder's own _FORTIFY_SOURCE --------------------------------------
# Newer dpkg-buildflags give -D_FORTIFY_SOURCE=3: the build keeps that level,
# with warnings as errors (a second definition would be a redefinition).
fortify=$scratch/fortify
CXXFLAGS="-g -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3" CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=$scratch cmake -S "$source" -B "$fortify" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELO_WERROR=ON -DMIRELO_GUI=OFF -DMIRELO_TESTS=OFF -DMIRELO_BENCH=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >"$fortify.log" 2>&1 || { cat "$fortify.log"; exit 1; }
CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=$scratch cmake --build "$fortify" -j 6 --target mirelo-log-convert >>"$fortify.log" 2>&1 ||
  { tail -30 "$fortify.log"; exit 1; }
commands=$(ninja -C "$fortify" -t commands mirelo-log-convert)
! grep -q -- '-D_FORTIFY_SOURCE=2' <<<"$commands" || { echo "the build adds its own _FORTIFY_SOURCE to the builder's" >&2; exit 1; }
grep -q -- '-fcf-protection' <<<"$commands" || { echo "no -fcf-protection" >&2; exit 1; }
echo "with the builder's -D_FORTIFY_SOURCE=3 and -Werror: built at that level alone, with -fcf-protection"
lap "builder's flags"

# --- 3. A minimal Debian root -----------------------------------------------
scripts/debian-root.sh "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --bind "${MIRELO_ROOT_CACHE:-/var/cache/mirelo-log-editor}/archives" "$root/var/cache/apt/archives"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
# apt downloads as its own user into the kept folder.
in_root chown -R _apt:root /var/cache/apt/archives/partial
mkdir -p "$root/tmp/packages"
cp "$convert_deb" "$editor_deb" "$root/tmp/packages/"
in_root apt-get update -qq
before=$scratch/files-before
in_root find / -xdev -path /var -prune -o -print | sort >"$before"
lap "root ready"

# The converter alone pulls in nothing.
count_packages() { in_root dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
installed=$(count_packages)
in_root apt-get install -y -qq "./tmp/packages/$(basename "$convert_deb")" >"$scratch/apt-convert.log"
[ "$(count_packages)" -eq $((installed + 1)) ] ||
  { echo "installing mirelo-log-convert brought other packages:" >&2; cat "$scratch/apt-convert.log" >&2; exit 1; }
log=$scratch/log.txt
{
  printf '太郎の発言:(12:34:56)\r\n こんにちは\r\n 元気？\n' | iconv -f UTF-8 -t CP932
  printf 'ながいなまえのひとの発言:(12:35:01)\r はい\r' | iconv -f UTF-8 -t CP932
  printf ' bad \x80\xff\x81 \0 bytes\n'
} >"$log"
cp "$log" "$root/tmp/log.txt"
for options in "" "--keep-time" "--no-shorten --space" "-w5" "--wid=0 --keep-time"; do
  # shellcheck disable=SC2086  # the options are words
  in_root mirelo-log-convert $options /tmp/log.txt >"$scratch/packaged.txt"
  # shellcheck disable=SC2086
  "$build/cli/mirelo-log-convert" $options "$log" >"$scratch/built.txt"
  cmp "$scratch/packaged.txt" "$scratch/built.txt" || { echo "outputs differ with options: $options" >&2; exit 1; }
done
[ "$(in_root env LANG=C mirelo-log-convert --fast 2>&1 >/dev/null | head -1)" = "mirelo-log-convert: unknown option: --fast" ]
echo "installed converter: same bytes as the build's"
# The package's own test of the converter (debian/tests/convert).
cp debian/tests/convert "$root/tmp/test-convert"
in_root /tmp/test-convert

in_root apt-get install -y -qq "./tmp/packages/$(basename "$editor_deb")" >"$scratch/apt-editor.log"
for absent in fonts-noto-cjk qt6-translations-l10n; do
  in_root dpkg -s "$absent" >/dev/null 2>&1 && { echo "$absent was installed: it must be left out here" >&2; exit 1; }
done
echo "installed: the window brought $(($(count_packages) - installed - 1)) packages"
lap "installed"

# The window, given the log, under Xvfb: its panes must show text. The same
# window without a file is the picture to differ from.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
shot() {
  local pid
  # Through the abstract X socket, which the root shares with this machine.
  chroot "$root" env -i PATH=/usr/bin:/bin DISPLAY="$display" HOME=/root QT_QPA_PLATFORM=xcb \
    mirelo-log-editor "$@" >"$scratch/window.log" 2>&1 &
  pid=$!
  DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --class mirelo-log-editor >/dev/null ||
    { cat "$scratch/window.log"; echo "the window did not appear" >&2; exit 1; }
  sleep 2
  DISPLAY=$display import-im6.q16 -window root "$scratch/shot-$#.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
shot
shot /tmp/log.txt
changed=$(compare-im6.q16 -metric AE -fuzz 10% "$scratch/shot-0.png" "$scratch/shot-1.png" null: 2>&1 || true)
echo "the window with the log differs from the empty one in $changed pixels"
[ "${changed%%.*}" -gt 500 ] || { echo "the log's text was not drawn" >&2; exit 1; }
# Qt's translations are left out here: the file dialog (Ctrl+O) still comes
# up with its Japanese title, from the window's own texts.
chroot "$root" env -i PATH=/usr/bin:/bin DISPLAY="$display" HOME=/root QT_QPA_PLATFORM=xcb \
  mirelo-log-editor >"$scratch/window.log" 2>&1 &
editor=$!
window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --class mirelo-log-editor | head -1)
sleep 1
DISPLAY=$display xdotool windowfocus --sync "$window" key ctrl+o
# (Each name is read whole: a search by a pattern does not match Japanese.)
shown_names() {
  local shown
  for shown in $(DISPLAY=$display xdotool search --onlyvisible --name '.*'); do
    DISPLAY=$display xdotool getwindowname "$shown" 2>/dev/null || true
  done
}
for _ in $(seq 60); do
  shown_names | grep -x '開く' >/dev/null && break
  sleep 0.5
done
shown_names | grep -x '開く' >/dev/null || {
  cat "$scratch/window.log"
  echo "no Japanese open dialog without Qt's translations; the windows shown:" >&2
  shown_names >&2
  exit 1
}
kill "$editor"
wait "$editor" 2>/dev/null || true
echo "without qt6-translations-l10n the open dialog is Japanese"
kill "$xvfb"
xvfb=
lap "window"

# Without fonts-noto-cjk, every character of code page 932 (but the
# user-defined area, which no font draws) is still in a font the root has.
in_root fc-list --format '%{charset}\n' | python3 -c '
import sys
held = set()
for line in sys.stdin:
    for part in line.split():
        first, _, last = part.partition("-")
        held.update(range(int(first, 16), int(last or first, 16) + 1))
missing = []
for lead in range(0x81, 0x100):
    for trail in range(0x40, 0x100):
        try:
            text = bytes([lead, trail]).decode("cp932")
        except UnicodeDecodeError:
            continue
        if len(text) == 1 and not 0xE000 <= ord(text) <= 0xF8FF and ord(text) not in held:
            missing.append("U+%04X" % ord(text))
if missing:
    sys.exit("no font in the root draws " + " ".join(missing))
'
echo "without fonts-noto-cjk a font holds every code page 932 character"

in_root apt-get purge -y -qq mirelo-log-editor mirelo-log-convert >/dev/null
in_root apt-get autoremove --purge -y -qq >/dev/null
after=$scratch/files-after
in_root find / -xdev -path /var -prune -o -print | sort >"$after"
left=$(comm -13 "$before" "$after" | grep -v '^/tmp' || true)
[ -z "$left" ] || { echo "left after purging:" >&2; echo "$left" >&2; exit 1; }
leftover=$(in_root dpkg -l | awk '$1 != "ii" && NR > 5' || true)
[ -z "$leftover" ] || { echo "packages not fully purged:" >&2; echo "$leftover" >&2; exit 1; }
echo "purged: nothing left"
lap "purge"

# The package's test of the window (debian/tests/window), with what its
# debian/tests/control asks for, as autopkgtest runs it.
depends=$(sed -n '/^Tests: window/,/^$/s/^Depends: //p' debian/tests/control | tr -d ,)
# shellcheck disable=SC2086  # the packages are words
in_root apt-get install -y -qq "./tmp/packages/$(basename "$convert_deb")" "./tmp/packages/$(basename "$editor_deb")" \
  ${depends//mirelo-log-editor/} >"$scratch/apt-test.log"
# (The kept downloads are for the Debian packages only.)
rm -f "$root"/var/cache/apt/archives/mirelo-log-*.deb
cp debian/tests/window "$root/tmp/test-window"
in_root /tmp/test-window
lap "autopkgtest of the window"

# --- 5. One version -----------------------------------------------------------
# The last commit with another version in project() and a changelog entry
# for it: every installed file that names a version names that one, and so
# do the Windows programs' version records and manifests (configured for the
# MinGW-w64 build; scripts/check-windows-installer.sh reads the built ones).
bumped=$scratch/bumped
mkdir -p "$bumped/src"
git -C "$source" archive HEAD | tar -C "$bumped/src" -x
old_version=$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' "$bumped/src/CMakeLists.txt")
new_version=9.8.7.6
sed -i "s/^\(project([^)]*VERSION \)$old_version/\1$new_version/" "$bumped/src/CMakeLists.txt"
{
  printf 'mirelo-log-editor (%s) unstable; urgency=medium\n\n  * A version to check.\n\n' "$new_version"
  printf ' -- Tester <tester@localhost>  Sat, 02 Jan 2027 00:00:00 +0000\n\n'
  cat "$bumped/src/packaging/changelog"
} >"$bumped/changelog" && mv "$bumped/changelog" "$bumped/src/packaging/changelog"
CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=$bumped cmake -S "$bumped/src" -B "$bumped/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DMIRELO_TESTS=OFF -DMIRELO_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  >"$bumped/log" 2>&1 ||
  { cat "$bumped/log"; exit 1; }
CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=$bumped cmake --build "$bumped/build" -j 6 >>"$bumped/log" 2>&1 || { tail -30 "$bumped/log"; exit 1; }
DESTDIR=$bumped/root cmake --install "$bumped/build" >>"$bumped/log"
# Each installed file as text (the compressed ones unpacked, the catalogue
# as msgunfmt gives it back, the programs as their strings).
as_text() {
  case $1 in
    *.gz) zcat "$1" ;;
    *.mo) msgunfmt "$1" ;;
    */bin/*) strings -a "$1" ;;
    *) cat "$1" ;;
  esac
}
named=0
while IFS= read -r -d '' file; do
  text=$(as_text "$file")
  # The changelog names every release, the new one first.
  [[ $file == */changelog.gz ]] && text=$(sed -n 1p <<<"$text")
  if grep -qF "$old_version" <<<"$text"; then
    echo "${file#"$bumped/root"} still names $old_version:" >&2
    grep -F "$old_version" <<<"$text" | head -3 >&2
    exit 1
  fi
  grep -qF "$new_version" <<<"$text" && named=$((named + 1))
done < <(find "$bumped/root" -type f -print0)
for file in usr/bin/mirelo-log-convert usr/bin/mirelo-log-editor usr/share/man/man1/mirelo-log-convert.1.gz \
    usr/share/man/man1/mirelo-log-editor.1.gz usr/share/locale/ja/LC_MESSAGES/mirelo-log-convert.mo \
    usr/share/applications/mirelo-log-editor.desktop usr/share/metainfo/*.metainfo.xml; do
  # (Taken whole first: grep -q would stop reading, and pipefail would count
  # the writer's broken pipe.)
  # shellcheck disable=SC2086  # the metainfo's name is a pattern
  text=$(as_text "$(echo "$bumped"/root/$file)")
  grep -qF "$new_version" <<<"$text" || { echo "/$file does not name $new_version" >&2; exit 1; }
done
[ "$("$bumped/root/usr/bin/mirelo-log-convert" --version | head -1)" = "mirelo-log-convert (Mirelo Log Editor) $new_version" ]
[[ $(zcat "$bumped/root/usr/share/man/man1/mirelo-log-editor.1.gz") == *'"2027-01-02"'* ]] ||
  { echo "the manual page does not carry the changelog's date" >&2; exit 1; }
cmake -S "$bumped/src" -B "$bumped/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DMIRELO_GUI=OFF -DMIRELO_BENCH=OFF -DMIRELO_TESTS=OFF >"$bumped/win.log" 2>&1 || { cat "$bumped/win.log"; exit 1; }
for file in win32/generated/mirelo-log-editor.manifest win32/generated/mirelo-log-editor.rc \
    cli/generated/mirelo-log-convert.manifest cli/generated/mirelo-log-convert.rc; do
  grep -qF "$new_version" "$bumped/win/$file" || { echo "Windows: $file does not name $new_version" >&2; exit 1; }
  ! grep -qF "$old_version" "$bumped/win/$file" || { echo "Windows: $file names $old_version" >&2; exit 1; }
done
echo "version $new_version in project(): $named installed files name it, none names $old_version; the Windows records too"
lap "one version"
