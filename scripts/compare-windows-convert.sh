#!/usr/bin/env bash
# Runs the Windows converter under Wine beside the Linux one on the same logs
# and checks that it gives the same bytes (from a file, from a pipe, to
# standard output and with -o), and that -o replaces a file under the save
# contract: the new bytes when it succeeds, the old bytes and no stray file
# when it fails. Then what is Windows' own: names outside the ANSI code
# page, device names, two runs on one new name, messages to a console.
# Usage: scripts/compare-windows-convert.sh LINUX_CONVERTER WINDOWS_CONVERTER
# Wine must be ready (WINEPREFIX made); scripts/check-windows.sh does that.
set -euo pipefail
# Wine reads the arguments in the terminal's encoding; a Japanese system
# (code page 932) is asked for where it matters.
export LANG=C.UTF-8
unset LC_ALL
linux=$(realpath "$1")
windows=$(realpath "$2")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir work
cd work

# One Wine program waits for the whole comparison, so that the Wine server
# stays up between the runs: a run that starts just as the server shuts
# down after the one before fails before the program starts ("wine client
# error:0: recvmsg: Connection reset by peer"), which is Wine's doing, not
# the converter's. It is no child of this shell (a bare `wait` below must
# not wait for it), and it ends when this shell's end of its input closes,
# at exit.
mkfifo ../keep-server
exec 8<>../keep-server
(wine cmd /c pause <../keep-server >/dev/null 2>&1 8>&- &)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Nothing but the named files may be in the folder afterwards: a temporary
# file left behind is a failure.
only_files() {
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(ls -A | sort)
  [ "$got" = "$want" ] || fail "$context: files in the folder: $(echo "$got" | tr '\n' ' ')"
}
wine_convert() { wine "$windows" "$@" </dev/null; }

# A sample with CR LF, LF and CR breaks, a long name, a NUL, a 0x1A byte
# (end of file to a C runtime in text mode) and bytes that are not code page
# 932 text; and a larger log of several read pieces and output blocks.
{
  printf '太郎の発言:(12:34:56)\r\n こんにちは\r\n 元気？\n' | iconv -f UTF-8 -t CP932
  printf 'ながいなまえのひとの発言:(12:35:01)\r はい\r' | iconv -f UTF-8 -t CP932
  printf ' bad \x80\xff\x81 \0 bytes \x1a after\n\n'
  printf '表の発言:(01:02:03)\r\n ソ\x5c ﾊﾝｶｸ\r\n' | iconv -f UTF-8 -t CP932
} >sample.txt
for ((i = 0; i < 40000; i++)); do
  printf 'name%d の発言:(%02d:%02d:%02d)\r\n line %d of the log, with some text\r\n' \
    $((i % 97 * 1009)) $((i % 24)) $((i % 60)) $((i * 7 % 60)) "$i"
done | iconv -f UTF-8 -t CP932 >large.txt
: >empty.txt
echo "logs: sample $(stat -c %s sample.txt) bytes, large $(stat -c %s large.txt) bytes"

compared=0
for log in sample.txt large.txt empty.txt; do
  for options in "" "--keep-time" "--no-shorten" "--no-shorten --space --keep-time" "--width 5" "--width 0 --space"; do
    context="$log with options '$options'"
    # shellcheck disable=SC2086  # the options are words
    "$linux" $options "$log" >../expected
    # shellcheck disable=SC2086
    wine_convert $options "$log" >../stdout || fail "$context: exit status $? to standard output"
    cmp -s ../expected ../stdout || fail "$context: standard output differs"
    # shellcheck disable=SC2086
    wine "$windows" $options <"$log" >../piped || fail "$context: exit status $? from standard input"
    cmp -s ../expected ../piped || fail "$context: output from standard input differs"
    # shellcheck disable=SC2086
    wine_convert $options -o out.txt "$log" || fail "$context: exit status $? with -o"
    cmp -s ../expected out.txt || fail "$context: -o output differs"
    only_files sample.txt large.txt empty.txt out.txt
    rm -f out.txt
    compared=$((compared + 4))
  done
done
echo "outputs compared: $compared"

# -o over an existing file: the new bytes replace the old ones.
context="-o over an existing file"
"$linux" --keep-time sample.txt >../expected
printf 'old bytes\r\n' >out.txt
wine_convert --keep-time -o out.txt sample.txt || fail "$context: exit status $?"
cmp -s ../expected out.txt || fail "$context: not the new bytes"
only_files sample.txt large.txt empty.txt out.txt

# -o over a file with a second name: both names show the new bytes.
context="-o over a file with two links"
printf 'old bytes\r\n' >linked.txt
ln linked.txt second.txt
wine_convert --keep-time -o linked.txt sample.txt || fail "$context: exit status $?"
cmp -s ../expected linked.txt || fail "$context: not the new bytes"
cmp -s ../expected second.txt || fail "$context: the second name does not show the new bytes"
[ "$(stat -c %h linked.txt)" = 2 ] || fail "$context: the links are gone"
only_files sample.txt large.txt empty.txt out.txt linked.txt second.txt
rm -f linked.txt second.txt

# -o naming the input itself: the input is read whole before it is replaced,
# by a new file or, with a second link, in place.
for options in "" "--no-shorten"; do
  # shellcheck disable=SC2086
  "$linux" $options large.txt >../expected
  for links in 1 2; do
    context="-o IN IN with options '$options' and $links links"
    cp large.txt self.txt
    [ "$links" = 1 ] || ln self.txt second.txt
    # shellcheck disable=SC2086
    wine_convert $options -o self.txt self.txt || fail "$context: exit status $?"
    cmp -s ../expected self.txt || fail "$context: not the new bytes"
    [ "$links" = 1 ] || cmp -s ../expected second.txt || fail "$context: the second name does not show the new bytes"
    [ "$links" = 1 ] || only_files sample.txt large.txt empty.txt out.txt self.txt second.txt
    [ "$links" = 2 ] || only_files sample.txt large.txt empty.txt out.txt self.txt
    rm -f self.txt second.txt
  done
done

# Failures: exit status 1, an existing output as it was, nothing left behind.
printf 'old bytes\r\n' >out.txt
cp out.txt ../old
expect_failure() {
  local status=0
  wine_convert "$@" 2>../stderr || status=$?
  [ "$status" = 1 ] || fail "$context: exit status $status, not 1"
  [ -s ../stderr ] || fail "$context: no message"
}
context="-o to a folder"
mkdir folder.txt
expect_failure -o folder.txt sample.txt
[ -d folder.txt ] && [ -z "$(ls -A folder.txt)" ] || fail "$context: the folder changed"
only_files sample.txt large.txt empty.txt out.txt folder.txt
rmdir folder.txt
context="-o in a missing folder"
expect_failure -o missing/out.txt sample.txt
only_files sample.txt large.txt empty.txt out.txt
context="a missing input with -o over an existing file"
expect_failure -o out.txt missing.txt
cmp -s ../old out.txt || fail "$context: the old bytes changed"
only_files sample.txt large.txt empty.txt out.txt
context="a folder as input with -o over an existing file"
mkdir input
expect_failure --no-shorten -o out.txt input
cmp -s ../old out.txt || fail "$context: the old bytes changed"
rmdir input
only_files sample.txt large.txt empty.txt out.txt

# Names as Windows holds them, never best-fit mapped to the ANSI code page:
# a fullwidth solidus (best fit: "/", into the folder "a"), Hangul and an
# emoji (in no ANSI code page) name exactly that file, as output and input.
"$linux" sample.txt >../expected
mkdir a
for name in 'a／out.txt' '한글 😀.txt'; do
  context="-o '$name'"
  wine_convert -o "$name" sample.txt || fail "$context: exit status $?"
  cmp -s ../expected "$name" || fail "$context: not the converted bytes under that name"
  cp sample.txt "$name"
  wine_convert -o copy.txt "$name" || fail "'$name' as input: exit status $?"
  cmp -s ../expected copy.txt || fail "'$name' as input: not read"
  rm -f copy.txt
done
[ -z "$(ls -A a)" ] || fail "a fullwidth solidus was taken for a folder: $(ls -A a)"
only_files sample.txt large.txt empty.txt out.txt a 'a／out.txt' '한글 😀.txt'
rm -rf a 'a／out.txt' '한글 😀.txt'
# Under code page 932 (a Japanese system), where best fit makes ¥ a "\".
context="-o '¥.txt' under code page 932"
LC_ALL=ja_JP.UTF-8 wine "$windows" -o '¥.txt' sample.txt </dev/null || fail "$context: exit status $?"
cmp -s ../expected '¥.txt' || fail "$context: not the converted bytes under that name"
only_files sample.txt large.txt empty.txt out.txt '¥.txt'
rm -f '¥.txt'

# Names Windows opens as devices: refused as files that cannot be made, never
# written into (the bytes would vanish with exit status 0), in any case,
# with any extension, at the end of a path. Only NUL itself is the null
# device that people name to throw the output away.
mkdir sub
for name in nul.txt NUL.TXT AUX aux.log.txt 'con .txt' PRN com1.txt COM9 lpt1 Lpt9.log 'sub/nul.txt' 'sub\com2' \
  'CONOUT$'; do
  context="-o '$name'"
  expect_failure -o "$name" sample.txt
  # In the user's language: English here, Japanese on a Japanese system.
  grep -qF -e "ファイル $name を作成できません" -e "cannot create the file $name" ../stderr ||
    fail "$context: message: $(cat ../stderr)"
  cmp -s ../old out.txt || fail "$context: out.txt changed"
  only_files sample.txt large.txt empty.txt out.txt sub
  [ -z "$(ls -A sub)" ] || fail "$context: files in sub: $(ls -A sub)"
done
for name in nul.txt CON 'CONIN$'; do
  context="'$name' as input"
  expect_failure -o out.txt "$name"
  grep -qF -e "ファイル $name は開けません" -e "cannot open the file $name" ../stderr ||
    fail "$context: message: $(cat ../stderr)"
  cmp -s ../old out.txt || fail "$context: out.txt changed"
done
rmdir sub
context="-o NUL"
wine_convert -o NUL sample.txt >../stdout || fail "$context: exit status $?"
[ ! -s ../stdout ] || fail "$context: output on standard output"
only_files sample.txt large.txt empty.txt out.txt

# Two runs on one new name: run A makes its new file beside race.txt (the
# name itself appears only when A ends) and waits for its input; run B
# makes race.txt; then A fails at its end (its new file is taken away) and
# B's output stays.
# A few rounds, so that a failure that comes only with some timing shows with
# its message.
"$linux" --keep-time sample.txt >../expected
# A run that Wine does not start at all is started again once, with what it
# said: the contract is what the check is for, and it is checked only once A
# runs.
restarts=0
round=0
while [ "$round" -lt 3 ]; do
  round=$((round + 1))
  context="two runs racing on one new name, round $round"
  rm -f ../status-a ../stderr-a
  rm -f ../input.fifo
  mkfifo ../input.fifo
  exec 3<>../input.fifo
  (
    status=0
    wine "$windows" -o race.txt <../input.fifo 2>../stderr-a || status=$?
    echo "$status" >../status-a
  ) 3>&- &
  # Up to 90 s: Wine starts slowly on a machine busy with other builds.
  for ((i = 0; i < 900; i++)); do
    compgen -G './~ml*.tmp' >/dev/null && break
    sleep 0.1
  done
  if ! compgen -G './~ml*.tmp' >/dev/null; then
    said="exit status: $(cat ../status-a 2>/dev/null || echo none yet); $(cat ../stderr-a 2>/dev/null)"
    exec 3>&-
    wait
    rm -f race.txt ./~ml*.tmp ../input.fifo
    restarts=$((restarts + 1))
    [ "$restarts" -le 1 ] || fail "$context: run A did not start, twice ($said)"
    [ "$restarts" -gt 1 ] && break
    echo "$context: run A did not start ($said); once more"
    round=$((round - 1))
    continue
  fi
  [ ! -e race.txt ] || fail "$context: run A made race.txt before it ended"
  wine_convert --keep-time -o race.txt sample.txt 3>&- 2>../stderr-b ||
    fail "$context: run B: exit status $?: $(cat ../stderr-b)"
  rm -f ./~ml*.tmp
  cat sample.txt >&3
  exec 3>&-
  wait
  [ "$(cat ../status-a)" = 1 ] || fail "$context: run A: exit status $(cat ../status-a), not 1: $(cat ../stderr-a)"
  cmp -s ../expected race.txt || fail "$context: run B's output is gone or changed"
  only_files sample.txt large.txt empty.txt out.txt race.txt
  rm -f race.txt ../input.fifo
done

# Messages as a Japanese console (code page 932) shows them: written as
# characters to the console itself, in its code page when redirected, and
# in UTF-8 where there is no console at all. `script` gives Wine a terminal,
# so that the program has a console.
context="messages"
message='mirelo-log-convert: ファイル missing.txt は開けません'
LC_ALL=ja_JP.UTF-8 script -qec "wine '$windows' missing.txt" /dev/null </dev/null >../console || true
grep -qF "$message" ../console || fail "$context: the console shows: $(cat -v ../console)"
LC_ALL=ja_JP.UTF-8 script -qec "wine '$windows' missing.txt 2>../redirected" /dev/null </dev/null >/dev/null || true
iconv -f CP932 -t UTF-8 ../redirected | grep -qF "$message" ||
  fail "$context: redirected from a console, not in code page 932: $(cat -v ../redirected)"
LC_ALL=ja_JP.UTF-8 wine "$windows" missing.txt </dev/null 2>../stderr || true
grep -qF "$message" ../stderr || fail "$context: without a console, not UTF-8: $(cat -v ../stderr)"
only_files sample.txt large.txt empty.txt out.txt

# What attrib and stat show after each kind of save: a new file has the
# folder's normal attributes, a replaced one keeps what it had (hidden
# included), a file with two names is rewritten in place and stays itself;
# the mode bits Linux shows stay too.
attrib_of() { wine cmd /c attrib "$1" </dev/null 2>/dev/null | tr -d '\r' | cut -c1-12 | tr -s ' '; }
"$linux" sample.txt >../expected
context="attributes of a new file"
wine_convert -o fresh.txt sample.txt || fail "$context: exit status $?"
[ "$(attrib_of fresh.txt)" = "A " ] || fail "$context: attrib shows '$(attrib_of fresh.txt)'"
cmp -s ../expected fresh.txt || fail "$context: not the converted bytes"
for kind in visible hidden hidden-linked; do
  context="attributes of a replaced $kind file"
  printf 'old bytes\r\n' >kept.txt
  chmod 640 kept.txt
  [ "$kind" = visible ] || wine cmd /c attrib +h kept.txt </dev/null >/dev/null 2>&1
  [ "$kind" != hidden-linked ] || ln kept.txt kept-too.txt
  before=$(attrib_of kept.txt)
  wine_convert -o kept.txt sample.txt || fail "$context: exit status $?"
  cmp -s ../expected kept.txt || fail "$context: not the converted bytes"
  [ "$(attrib_of kept.txt)" = "$before" ] || fail "$context: attrib shows '$(attrib_of kept.txt)', was '$before'"
  [ "$(stat -c %a kept.txt)" = 640 ] || fail "$context: mode $(stat -c %a kept.txt), was 640"
  if [ "$kind" = hidden-linked ]; then
    cmp -s ../expected kept-too.txt || fail "$context: the second name does not show the new bytes"
    only_files sample.txt large.txt empty.txt out.txt fresh.txt kept.txt kept-too.txt
  else
    only_files sample.txt large.txt empty.txt out.txt fresh.txt kept.txt
  fi
  rm -f kept.txt kept-too.txt
done
rm -f fresh.txt

# Three writers at once, many rounds, on a 30 MB file with two names
# (rewritten in place, under a lock) and on one with a single name
# (replaced by rename): every run succeeds, the file is always one whole
# output, never a mix, and nothing else is left beside it.
for ((i = 0; i < 11; i++)); do cat large.txt; done >../big.txt
outputs=("" "--keep-time" "--no-shorten --space")
for ((w = 0; w < 3; w++)); do
  # shellcheck disable=SC2086
  "$linux" ${outputs[$w]} ../big.txt >"../expected-$w"
done
for links in 2 1; do
  for round in 1 2 3 4; do
    context="three writers on a file with $links names, round $round"
    printf 'old bytes\r\n' >race.txt
    [ "$links" = 1 ] || ln race.txt race-too.txt
    for ((w = 0; w < 3; w++)); do
      # shellcheck disable=SC2086
      (wine "$windows" ${outputs[$w]} -o race.txt ../big.txt </dev/null 2>"../stderr-$w"; echo $? >"../status-$w") &
    done
    wait
    for ((w = 0; w < 3; w++)); do
      [ "$(cat "../status-$w")" = 0 ] || fail "$context: writer $w: exit status $(cat "../status-$w"): $(cat "../stderr-$w")"
    done
    whole=
    for ((w = 0; w < 3; w++)); do cmp -s "../expected-$w" race.txt && whole=$w; done
    [ -n "$whole" ] || fail "$context: the file is no writer's whole output ($(stat -c %s race.txt) bytes)"
    [ "$links" = 1 ] || cmp -s race.txt race-too.txt || fail "$context: the two names differ"
    if [ "$links" = 1 ]; then
      only_files sample.txt large.txt empty.txt out.txt race.txt
    else
      only_files sample.txt large.txt empty.txt out.txt race.txt race-too.txt
    fi
    rm -f race.txt race-too.txt
  done
done
rm -f ../big.txt ../expected-*

# A rewrite in place that fails part way (a full disk, made by a shim over
# the process's writes to that one file) and cannot put the old bytes back:
# they stay in a file of their own, the message gives its name, and the
# file there holds them whole.
cat >../fail-writes.c <<'SHIM'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
/* Writes to the file whose inode MIRELO_FAIL_INODE names take at most
   MIRELO_FAIL_AFTER bytes in all; then they fail as on a full disk. With
   MIRELO_SLOW_WRITES (microseconds) instead, each write to it waits that
   long first. */
static long long left = -2, slow = 0;
static ino_t inode;
static size_t Allowed(int fd, size_t wanted) {
  if (left == -2) {
    const char *i = getenv("MIRELO_FAIL_INODE"), *a = getenv("MIRELO_FAIL_AFTER"), *w = getenv("MIRELO_SLOW_WRITES");
    inode = i ? (ino_t)strtoull(i, 0, 10) : 0;
    left = a ? atoll(a) : -1;
    slow = w ? atoll(w) : 0;
  }
  struct stat st;
  if ((left < 0 && slow == 0) || fstat(fd, &st) != 0 || st.st_ino != inode) return wanted;
  if (slow > 0) {
    usleep((useconds_t)slow);
    return wanted;
  }
  if ((long long)wanted > left) wanted = (size_t)left;
  left -= (long long)wanted;
  return wanted;
}
#define SHIM_WRITE(name, ...)                                                 \
  n = Allowed(fd, n);                                                         \
  if (n == 0) { errno = ENOSPC; return -1; }                                  \
  static ssize_t (*real)(int, const void *, size_t, ##__VA_ARGS__);          \
  if (!real) real = (ssize_t (*)(int, const void *, size_t, ##__VA_ARGS__))dlsym(RTLD_NEXT, name);
ssize_t write(int fd, const void *b, size_t n) { SHIM_WRITE("write") return real(fd, b, n); }
ssize_t pwrite(int fd, const void *b, size_t n, off_t o) { SHIM_WRITE("pwrite", off_t) return real(fd, b, n, o); }
ssize_t pwrite64(int fd, const void *b, size_t n, off_t o) { SHIM_WRITE("pwrite64", off_t) return real(fd, b, n, o); }
SHIM
gcc -shared -fPIC -O2 -o ../fail-writes.so ../fail-writes.c -ldl
context="a rewrite in place that cannot put the old bytes back"
printf 'old bytes\r\n' >linked.txt
ln linked.txt second.txt
cp linked.txt ../old-linked
status=0
MIRELO_FAIL_INODE=$(stat -c %i linked.txt) MIRELO_FAIL_AFTER=65536 LD_PRELOAD=$(realpath ../fail-writes.so) \
  wine "$windows" -o linked.txt large.txt </dev/null 2>../stderr || status=$?
[ "$status" = 1 ] || fail "$context: exit status $status, not 1"
kept=$(sed -n 's/.*the old contents could not be put back; they are kept in \(.*\)$/\1/p' ../stderr | tr -d '\r')
if [ -z "$kept" ]; then
  fail "$context: the message names no kept file: $(cat ../stderr)"
else
  kept_unix=$(wine winepath -u "$kept" 2>/dev/null | tr -d '\r')
  cmp -s ../old-linked "$kept_unix" || fail "$context: $kept does not hold the old bytes"
  [ "$(attrib_of "$kept")" = "A " ] || fail "$context: the kept file shows '$(attrib_of "$kept")' in attrib"
  rm -f "$kept_unix"
fi
only_files sample.txt large.txt empty.txt out.txt linked.txt second.txt
rm -f linked.txt second.txt

# A run ended outright (SIGTERM, which Wine turns into no console event, as
# TerminateProcess on Windows) in the middle of a rewrite in place, made
# slow by the shim: the file is its old bytes or its new ones, or else the
# old bytes are in the temporary folder under the copy's name.
context="a rewrite in place ended part way"
temp=$(wine cmd /c 'echo %TEMP%' </dev/null 2>/dev/null | tr -d '\r')
temp=$(wine winepath -u "$temp" </dev/null 2>/dev/null | tr -d '\r')
"$linux" large.txt >../expected-large
cp large.txt linked.txt
ln linked.txt second.txt
MIRELO_FAIL_INODE=$(stat -c %i linked.txt) MIRELO_SLOW_WRITES=400000 LD_PRELOAD=$(realpath ../fail-writes.so) \
  wine "$windows" -o linked.txt large.txt </dev/null 2>/dev/null &
pid=$!
for ((i = 0; i < 600; i++)); do
  cmp -s large.txt linked.txt || break
  sleep 0.02
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
if cmp -s large.txt linked.txt || cmp -s ../expected-large linked.txt; then
  echo "$context: ended with the file whole"
else
  found=
  for copy in "$temp"/mirelo-old-*.tmp; do
    [ -e "$copy" ] || continue
    cmp -s large.txt "$copy" && found=$copy
  done
  [ -n "$found" ] || fail "$context: the file holds neither and no copy of the old bytes is in $temp"
  echo "$context: the old bytes stayed in $found"
  rm -f "$found"
fi
only_files sample.txt large.txt empty.txt out.txt linked.txt second.txt
rm -f linked.txt second.txt ../fail-writes.* ../old-linked ../expected-large

# A full disk (a 1 MB tmpfs): the old file stays, nothing is left beside it,
# and the message gives the system's reason.
tiny=$(mktemp -d)
if mount -t tmpfs -o size=1m tmpfs "$tiny" 2>/dev/null; then
  for target in existing.txt new.txt; do
    context="a full disk, -o $target"
    printf 'old bytes\r\n' >"$tiny/existing.txt"
    status=0
    wine "$windows" -o "$tiny/$target" large.txt </dev/null 2>../stderr || status=$?
    [ "$status" = 1 ] || fail "$context: exit status $status, not 1"
    grep -qi 'disk full\|ディスクがいっぱい' ../stderr || fail "$context: message: $(cat ../stderr)"
    [ "$(cat "$tiny/existing.txt")" = $'old bytes\r' ] || fail "$context: the old bytes changed"
    [ "$(ls -A "$tiny")" = existing.txt ] || fail "$context: files on the disk: $(ls -A "$tiny" | tr '\n' ' ')"
  done
  umount "$tiny"
else
  fail "a full disk: cannot mount a small tmpfs (the check runs as root)"
fi
rmdir "$tiny"

# Ctrl+C, TERM and HUP while a new name is being written: the run ends with
# a failure status, and neither the name nor the run's own file is left.
for signal in INT TERM HUP; do
  context="SIG$signal while writing a new name"
  rm -f ../input.fifo
  mkfifo ../input.fifo
  exec 3<>../input.fifo
  env --default-signal=INT wine "$windows" -o signalled.txt <../input.fifo 2>/dev/null 3>&- &
  pid=$!
  # Up to 90 s: Wine starts slowly on a machine busy with other builds.
  for ((i = 0; i < 900; i++)); do
    compgen -G './~ml*.tmp' >/dev/null && break
    sleep 0.1
  done
  compgen -G './~ml*.tmp' >/dev/null || fail "$context: the run did not start"
  cat sample.txt >&3
  sleep 0.3
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  exec 3>&-
  [ "$status" != 0 ] || fail "$context: exit status 0"
  for ((i = 0; i < 20; i++)); do compgen -G './~ml*.tmp' >/dev/null || break; sleep 0.1; done
  only_files sample.txt large.txt empty.txt out.txt
  rm -f signalled.txt ./~ml*.tmp ../input.fifo
done

# Every run above, whole or failed or ended, left nothing of its own in the
# temporary folder (the scratch files and the old bytes' copies go).
context="the temporary folder after every run"
leftover=$(ls -A "$temp" | grep '^mirelo-' || true)
[ -z "$leftover" ] || fail "$context: left there: $(echo "$leftover" | tr '\n' ' ')"

# Bad usage: exit status 2, the output untouched.
context="bad usage"
status=0
wine_convert --width 21 -o out.txt sample.txt 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "$context: exit status $status, not 2"
cmp -s ../old out.txt || fail "$context: the old bytes changed"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "Windows converter under Wine: same bytes as Linux, -o keeps the save contract"
