#!/usr/bin/env bash
# Times the command-line converter on a generated log against `wc -l` (the
# floor: one pass over the bytes) and against awk doing the same job, and
# measures its peak memory on a log ten times larger, from a file and
# through a pipe: it must stay within 64 MiB whatever the log's size. Best of
# 3 runs each, from the page cache; ratios, not absolute times, compare
# across machines. Goals: defaults <= 3x wc -l, --no-shorten --keep-time
# <= 4x, awk >= 15x the defaults. Also timed: the output transcoded to UTF-8,
# and the log in UTF-8 (detected only at its end, so read twice).
#
# Then a table of input shapes of the same size, each timed against `wc -l`
# on its own bytes, with the defaults and with --no-shorten --keep-time, and
# its peak memory: the generated log, one huge line, one huge name, one huge
# name of characters of no width (UTF-8 U+200B) and bare line breaks. Time
# proportional to the input shows as a ratio that does not grow with BYTES.
#
# Usage: bench/cli-vs-wc.sh [BUILD_DIR] [BYTES]   (defaults: build, 100000000)
set -euo pipefail
cd "$(dirname "$0")/.."

. bench/converter-runs.sh

# The conversion with the start-up options (time removed, names cut to 12
# bytes, TAB), written for mawk or gawk in the C locale, byte by byte.
awk_job='
BEGIN {
  RS = "\r\n|\n|\r"; ORS = "\r\n"; W = 12; S = "\t"
  marker = "\202\314\224\255\214\276:("
  B = sprintf("%" W "s", "")
  for (i = 1; i < 256; i++) code[sprintf("%c", i)] = i
}
function lead(c,  b) { b = code[c]; return (b >= 129 && b <= 159) || (b >= 224 && b <= 252) }
function leadAt(s, k,  r, j) {
  r = 0
  for (j = k - 1; j >= 1 && lead(substr(s, j, 1)); j--) r++
  return r % 2 == 0 && lead(substr(s, k, 1))
}
substr($0, 1, 1) == " " { print (N != "" ? N : B) S $0; N = ""; next }
{
  p = index($0, marker)
  N = p > 1 ? substr($0, 1, p - 1) : ""
  if (p) {
    if (length(N) < W) N = N substr(B, 1, W - length(N))
    else if (leadAt($0, W)) N = substr($0, 1, W - 1) S
    else N = substr($0, 1, W)
  }
}
END { if (NR == 0) print "\225\317\212\267\202\267\202\351\203\146\201\133\203\136\226\263\202\265" }
'

wc_time=$(best_of_3 wc -l "$log")
default_time=$(best_of_3 "$convert" "$log")
full_time=$(best_of_3 "$convert" --no-shorten --keep-time "$log")
awk_time=$(best_of_3 env LC_ALL=C awk "$awk_job" "$log")
# The same log in UTF-8 (the stray bytes that are not code page 932 text
# dropped): valid UTF-8 is known only at its end, so it is read twice.
utf8=$tmp/utf8.txt
iconv -c -f CP932 -t UTF-8 "$log" >"$utf8" || true
utf8_bytes=$(wc -c <"$utf8")
wc_utf8_time=$(best_of_3 wc -l "$utf8")
utf8_time=$(best_of_3 "$convert" "$utf8")
# Its message about the replaced stray bytes is not wanted here.
to_utf8_time=$(best_of_3 sh -c '"$0" --output-encoding utf-8 "$1" 2>/dev/null' "$convert" "$log")

"$convert" "$log" >"$tmp/converted"
LC_ALL=C awk "$awk_job" "$log" >"$tmp/awk"
cmp -s "$tmp/converted" "$tmp/awk" && awk_same="same output" || awk_same="output differs"

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
# The peak on a log ten times the size: from the file, and through a pipe
# (where names not shortened are copied aside for the second pass).
big=$tmp/big.txt
rm -f "$tmp/converted" "$tmp/awk" "$utf8"
"$generate" $((bytes * 10)) 2 >"$big"
default_kb=$(peak_kb "$convert" "$big")
full_kb=$(peak_kb "$convert" --no-shorten --keep-time "$big")
pipe_default_kb=$(peak_kb sh -c 'cat "$1" | "$0"' "$convert" "$big")
pipe_full_kb=$(peak_kb sh -c 'cat "$1" | "$0" --no-shorten --keep-time' "$convert" "$big")

printf 'log: %s bytes, %s lines (%s)\n' "$bytes" "$(wc -l <"$log")" "$(awk --version 2>/dev/null | head -n 1 || awk -W version 2>&1 | head -n 1)"
printf '%-44s %8s s  %7s x wc -l\n' \
  "wc -l" "$wc_time" "1.00" \
  "mirelo-log-convert (defaults)" "$default_time" "$(ratio "$default_time" "$wc_time")" \
  "mirelo-log-convert --no-shorten --keep-time" "$full_time" "$(ratio "$full_time" "$wc_time")" \
  "awk, same job as the defaults ($awk_same)" "$awk_time" "$(ratio "$awk_time" "$wc_time")"
printf 'awk / mirelo-log-convert (defaults): %s x\n' "$(ratio "$awk_time" "$default_time")"
printf '%-44s %8s s  %7s x wc -l\n' \
  "mirelo-log-convert --output-encoding utf-8" "$to_utf8_time" "$(ratio "$to_utf8_time" "$wc_time")"
printf 'the log in UTF-8: %s bytes\n' "$utf8_bytes"
printf '%-44s %8s s  %7s x wc -l\n' \
  "wc -l" "$wc_utf8_time" "1.00" \
  "mirelo-log-convert (defaults)" "$utf8_time" "$(ratio "$utf8_time" "$wc_utf8_time")"
printf 'peak memory (max RSS) on a %s-byte log, limit 65536 KiB:\n' "$((bytes * 10))"
printf '  %-42s %8s KiB\n' \
  "defaults, from the file" "$default_kb" \
  "--no-shorten --keep-time, from the file" "$full_kb" \
  "defaults, through a pipe" "$pipe_default_kb" \
  "--no-shorten --keep-time, through a pipe" "$pipe_full_kb"

# The shapes, each BYTES long (near enough), in turn.
# (yes and tr end on a broken pipe when head has enough.)
repeat_to() { yes "$1" | tr -d '\n' | head -c "$2" || true; }
make_shape() {
  case $1 in
    plain) cat "$log" ;;
    huge-line) repeat_to x "$bytes" ;;
    huge-name)
      repeat_to n "$bytes"
      printf '\202\314\224\255\214\276:(12:34:56)\r\n x\r\n' ;;
    zero-width-name)
      printf '\357\273\277A'  # the UTF-8 byte-order mark settles the encoding at once
      repeat_to "$(printf '\342\200\213')" $((bytes / 3 * 3))
      printf '\343\201\256\347\231\272\350\250\200:(12:34:56)\r\n x\r\n' ;;
    bare-breaks) head -c "$bytes" /dev/zero | tr '\0' '\n' ;;
  esac
}
printf 'input shapes, %s bytes each (best of 3; peak of one run, defaults):\n' "$bytes"
printf '  %-16s %9s %9s %9s %9s %10s\n' shape "wc -l s" defaults "x wc" "full x wc" "peak KiB"
shape_log=$tmp/shape.txt
for shape in plain huge-line huge-name zero-width-name bare-breaks; do
  make_shape "$shape" >"$shape_log"
  wc_shape=$(best_of_3 wc -l "$shape_log")
  default_shape=$(best_of_3 "$convert" "$shape_log")
  full_shape=$(best_of_3 "$convert" --no-shorten --keep-time "$shape_log")
  kb=$(peak_kb "$convert" "$shape_log")
  printf '  %-16s %9s %9s %9s %9s %10s\n' "$shape" "$wc_shape" "$default_shape" \
    "$(ratio "$default_shape" "$wc_shape")" "$(ratio "$full_shape" "$wc_shape")" "$kb"
done
rm -f "$shape_log"
