#!/usr/bin/env bash
# Runs the Windows installer silently (/S) under Wine and checks what it
# did: the programs in %LOCALAPPDATA%\Programs\Mirelo Log Editor and running
# (the converter converts a sample log to the bytes the reference converter
# gives; the window, when the installer has it, opens), the Start menu entry
# and the "Open with" entries with the default of .txt untouched; then runs
# the uninstaller silently and checks that every file and registry key of
# the prefix is as it was before the installer ran. The install chooses the
# optional PATH part (/ADDTOPATH): the folder is on the user's PATH, and the
# converter runs by its name alone from a new command prompt. The uninstall
# entry names the publisher, the size and the links; App Paths finds the
# converter; both programs carry the project's version in their version
# records and manifests; LICENSE.txt is installed.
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
# The data of a value of a key after the install ("@" for the default value),
# as Wine writes it: "text" with \\ for each \, or dword:0000abcd.
reg_value() {
  # (Through the environment: awk -v would take the backslashes as escapes.)
  KEY="[$(printf '%s' "$1" | sed 's/\\/\\\\/g')]" NAME=$2 awk '
    index($0, "[") == 1 { inside = index($0, ENVIRON["KEY"]) == 1; next }
    inside {
      name = ENVIRON["NAME"]
      prefix = name == "@" ? "@=" : "\"" name "\"="
      if (index($0, prefix) == 1) { print substr($0, length(prefix) + 1); exit }
    }' "$scratch/installed.registry"
}

user=$(wine cmd /c 'echo %USERNAME%' </dev/null | tr -d '\r')
local=$WINEPREFIX/drive_c/users/$user/AppData/Local
folder="$local/Programs/Mirelo Log Editor"
startmenu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"

# The installer (and so its uninstaller) shows the programs' icon, not
# NSIS's: every picture of resources/icon.ico is among its resources.
python3 - "$setup" "$(dirname "$0")/../resources/icon.ico" <<'PYTHON' || fail "the installer does not carry the programs' icon"
import struct, sys
setup, icon = (open(name, "rb").read() for name in sys.argv[1:])
count = struct.unpack_from("<H", icon, 4)[0]
for entry in range(count):
    size, offset = struct.unpack_from("<II", icon, 6 + 16 * entry + 8)
    if icon[offset:offset + size] not in setup:
        sys.exit(1)
print("the installer's icon: the %d pictures of icon.ico" % count)
PYTHON

snapshot "$scratch/before"
started=$(date +%s)
wine "$setup" /S /ADDTOPATH </dev/null || fail "the installer: exit status $?"
snapshot "$scratch/installed"
echo "installed in $(($(date +%s) - started)) s"

editor=
[ -f "$folder/mirelo-log-editor.exe" ] && editor=1
for file in mirelo-log-convert.exe README.txt LICENSE.txt uninstall.exe; do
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

# What Settings shows of the program, and the links it offers.
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\MireloLogEditor'
[ "$(reg_value "$uninstall" Publisher)" = '"The Mirelo Log Editor developers"' ] || fail "no Publisher"
size=$(reg_value "$uninstall" EstimatedSize)
[[ $size == dword:* ]] && [ $((16#${size#dword:})) -gt 100 ] || { fail "no EstimatedSize (in KiB): $size"; size=dword:0; }
for link in URLInfoAbout HelpLink; do
  [ -n "$(reg_value "$uninstall" "$link")" ] || fail "no $link"
done
echo "uninstall entry: $(reg_value "$uninstall" Publisher), $((16#${size#dword:})) KiB, help at $(reg_value "$uninstall" HelpLink)"
# The converter by its name: App Paths (Run, start) and the user's PATH.
app_path=$(reg_value 'Software\Microsoft\Windows\CurrentVersion\App Paths\mirelo-log-convert.exe' @)
[[ $app_path == *'\\mirelo-log-convert.exe"' ]] || fail "no App Paths entry for the converter: $app_path"
[[ $(reg_value 'Environment' Path) == *'Mirelo Log Editor'* ]] || fail "the folder is not on the user's PATH"
wineserver -w
version=$(cd "$scratch" && wine cmd /c mirelo-log-convert --version </dev/null 2>/dev/null | head -1 | tr -d '\r')
[[ $version == "mirelo-log-convert (Mirelo Log Editor) "* ]] || fail "mirelo-log-convert is not found by its name: $version"
echo "by its name from a new command prompt: $version"
# The version records and manifests of both programs, read back from the
# installed files: the project's version.
project_version=${version##* }
for exe in mirelo-log-convert.exe ${editor:+mirelo-log-editor.exe}; do
  python3 - "$folder/$exe" "$project_version" <<'PYTHON' || fail "$exe: no version record or manifest of version $project_version"
import re, sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2]
def record(name):
    key = (name + "\0").encode("utf-16le")
    at = data.find(key)
    if at < 0:
        return None
    at += len(key)
    at += (4 - at % 4) % 4  # the value starts on a 32-bit boundary
    end = data.find(b"\0\0", at)
    while (end - at) % 2:
        end = data.find(b"\0\0", end + 1)
    return data[at:end].decode("utf-16le")
manifest = re.search(rb'<assemblyIdentity type="win32" name="MireloLogEditor[^"]*" version="([0-9.]+)"', data)
found = (record("FileVersion"), record("ProductVersion"), manifest and manifest.group(1).decode())
print("%s: FileVersion %s, ProductVersion %s, manifest %s" % ((sys.argv[1].rsplit("/", 1)[-1],) + found))
sys.exit(0 if all(v == version for v in found) else 1)
PYTHON
done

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
