#!/usr/bin/env bash
# Runs the Windows installer silently (/S) under Wine and checks what it
# did: the programs in %LOCALAPPDATA%\Programs\Mirelo Log Editor and running
# (the converter converts a sample log to the bytes the reference converter
# gives; the window, when the installer has it, opens), the Start menu entry
# and the "Open with" entries with the default of .txt untouched; then runs
# the uninstaller silently and checks that every file and registry key of
# the prefix is as it was before the installer ran.
# Usage: scripts/check-windows-installer.sh SETUP_EXE REFERENCE_CONVERTER
#   Uses WINEPREFIX when it is set (scripts/check-windows.sh passes its own,
#   made for the run), else makes a new prefix of its own.
set -euo pipefail
setup=$(realpath "$1")
reference=$(realpath "$2")

scratch=$(mktemp -d)
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$scratch/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
  wine wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log"; exit 1; }
else
  trap 'rm -rf "$scratch"' EXIT
fi
export LANG=C.UTF-8

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# What the prefix holds: every file under drive_c, and the registry as key,
# value and data lines (the times Wine keeps of each key left out). The Wine
# server writes the registry when it ends.
snapshot() {
  wineserver -w
  (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort) >"$1.files"
  # Of the machine's keys only the programs' ones (Software): Wine updates
  # its devices' keys now and then on its own.
  {
    cat "$WINEPREFIX/user.reg"
    awk '/^\[/ { keep = /^\[Software\\\\/ && !/NetworkCards/ } keep' "$WINEPREFIX/system.reg"
  } | sed -e '/^#time=/d' -e 's/^\(\[.*\]\) [0-9]*$/\1/' >"$1.registry"
}
# One line of a registry key, the way Wine's registry files write it.
has_key() { grep -qF "[$(printf '%s' "$1" | sed 's/\\/\\\\/g')]" "$scratch/installed.registry"; }

user=$(wine cmd /c 'echo %USERNAME%' </dev/null | tr -d '\r')
local=$WINEPREFIX/drive_c/users/$user/AppData/Local
folder="$local/Programs/Mirelo Log Editor"
startmenu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"

snapshot "$scratch/before"
started=$(date +%s)
wine "$setup" /S </dev/null || fail "the installer: exit status $?"
snapshot "$scratch/installed"
echo "installed in $(($(date +%s) - started)) s"

editor=
[ -f "$folder/mirelo-log-editor.exe" ] && editor=1
for file in mirelo-log-convert.exe README.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done

# The converter, from where it was installed, on a code page 932 log.
printf '太郎の発言:(12:34:56)\r\n こんにちは\r\nながいなまえのひとの発言:(12:35:01)\r\n はい\r\n' |
  iconv -f UTF-8 -t CP932 >"$scratch/sample.txt"
"$reference" "$scratch/sample.txt" >"$scratch/expected"
(cd "$scratch" && wine "$folder/mirelo-log-convert.exe" sample.txt </dev/null >"$scratch/converted") ||
  fail "the installed converter: exit status $?"
cmp -s "$scratch/expected" "$scratch/converted" || fail "the installed converter does not give the expected bytes"

key='Software\Classes'
if [ -n "$editor" ]; then
  [ -f "$startmenu/Mirelo Log Editor.lnk" ] || fail "no Start menu entry"
  has_key "$key\Applications\mirelo-log-editor.exe\shell\open\command" || fail "no Applications entry"
  has_key "$key\.txt\OpenWithList\mirelo-log-editor.exe" || fail "not in the OpenWithList of .txt"
  grep -qF '"MireloLogEditor.txt"=' "$scratch/installed.registry" || fail "not in the OpenWithProgids of .txt"
  # The default of .txt stays with the program that has it.
  if grep -A3 -F '[Software\\Classes\\.txt]' "$scratch/installed.registry" | grep -q '^@='; then
    fail "the installer set the default program of .txt"
  fi
  # The window opens (under a virtual display) and is closed again. The
  # server that ran the converter, started without a display, must be gone
  # first, or the window would find no display driver.
  wineserver -w
  if command -v xvfb-run >/dev/null; then
    # shellcheck disable=SC2016  # the inner script takes its own arguments
    xvfb-run -a bash -c '
      wine "$1" </dev/null >/dev/null 2>&1 &
      for ((i = 0; i < 60; i++)); do
        xdotool search --name "変換画面" >/dev/null 2>&1 && { wineserver -k; exit 0; }
        sleep 0.5
      done
      wineserver -k
      exit 1' _ "$folder/mirelo-log-editor.exe" || fail "the installed window did not open"
    wineserver -w
  fi
else
  echo "note: the installer has no window (mirelo-log-editor.exe); only the converter was checked"
fi
has_key 'Software\Microsoft\Windows\CurrentVersion\Uninstall\MireloLogEditor' || fail "no uninstall entry"

# The uninstaller copies itself to the temporary folder and runs from there
# (snapshot waits for it); that copy is removed at the next start of the
# system, which wineboot --restart stands for.
started=$(date +%s)
wine "$folder/uninstall.exe" /S </dev/null || fail "the uninstaller: exit status $?"
wineserver -w
wine wineboot --restart </dev/null >/dev/null 2>&1
snapshot "$scratch/after"
echo "uninstalled in $(($(date +%s) - started)) s"
diff -u --label before --label after "$scratch/before.files" "$scratch/after.files" ||
  fail "files left behind or removed by the uninstaller (lines above)"
diff -u --label before --label after "$scratch/before.registry" "$scratch/after.registry" ||
  fail "registry entries left behind or removed by the uninstaller (lines above)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "installer under Wine: installed, ran, and uninstalled without a trace"
