#!/usr/bin/env bash
# The converter on 2 cores and on all of them, against floors measured in
# the same run: `cat` of the same file to /dev/null for one big log (code
# page 932, and the same log in UTF-8 and UTF-16, each also against the code
# page 932 run), and 200 separate runs for 200 logs in one call with
# --output-dir; and the peak memory of the big log on all cores. Best of 3
# runs each, from the page cache. Goals: code page 932 at most 2.5x cat;
# UTF-8 at most 1.3x and UTF-16 at most 2x the code page 932 run; 200 logs
# in one call at most half the time of 200 runs; peak within 64 MiB plus a
# bounded buffer per core. Also shown: names not shortened (measured on
# every core first), and the UTF-8 log saved with -o, whose output can be
# started again as /dev/null's can (so it too is read once), against the
# code page 932 log saved with -o.
#
# Usage: bench/cores.sh [BUILD_DIR] [BYTES]   (defaults: build, 100000000)
set -euo pipefail
cd "$(dirname "$0")/.."

. bench/converter-runs.sh
utf8=$tmp/utf8.txt
utf16=$tmp/utf16.txt
iconv -c -f CP932 -t UTF-8 "$log" >"$utf8" || true
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$utf8"; } >"$utf16"
cat "$utf8" "$utf16" >/dev/null

# 200 logs of 50 kB each, converted one run each and all in one call.
mkdir "$tmp/logs" "$tmp/out"
for i in $(seq 1 200); do "$generate" 50000 "$i" >"$tmp/logs/log$i.txt"; done
separate() { for f in "$tmp"/logs/*.txt; do "$convert" "$@" -o "$tmp/out/${f##*/}" "$f"; done; }

all=$(nproc)
printf 'log: %s bytes; UTF-8 %s bytes; UTF-16 %s bytes; %s cores\n' "$bytes" "$(wc -c <"$utf8")" \
  "$(wc -c <"$utf16")" "$all"
for cores in 2 "$all"; do
  cat_time=$(best_of_3 cat "$log" 2>/dev/null)
  cp932_time=$(best_of_3 "$convert" -j "$cores" "$log" 2>/dev/null)
  utf8_cat=$(best_of_3 cat "$utf8" 2>/dev/null)
  utf8_time=$(best_of_3 "$convert" -j "$cores" "$utf8" 2>/dev/null)
  utf16_cat=$(best_of_3 cat "$utf16" 2>/dev/null)
  utf16_time=$(best_of_3 "$convert" -j "$cores" "$utf16" 2>/dev/null)
  no_shorten_time=$(best_of_3 "$convert" -j "$cores" --no-shorten "$log" 2>/dev/null)
  saved_time=$(best_of_3 "$convert" -j "$cores" -o "$tmp/saved.txt" "$log" 2>/dev/null)
  utf8_saved_time=$(best_of_3 "$convert" -j "$cores" -o "$tmp/saved.txt" "$utf8" 2>/dev/null)
  separate_time=$(best_of_3 separate -j 1 2>/dev/null)
  one_call_time=$(best_of_3 "$convert" -j "$cores" --output-dir="$tmp/out" "$tmp"/logs/*.txt 2>/dev/null)
  printf '%s cores:\n' "$cores"
  printf '  %-36s %8s s  %6s x cat  (goal 2.5)\n' "code page 932" "$cp932_time" "$(ratio "$cp932_time" "$cat_time")"
  printf '  %-36s %8s s  %6s x cat  %6s x cp932 (goal 1.3)\n' "UTF-8" "$utf8_time" \
    "$(ratio "$utf8_time" "$utf8_cat")" "$(ratio "$utf8_time" "$cp932_time")"
  printf '  %-36s %8s s  %6s x cat  %6s x cp932 (goal 2)\n' "UTF-16" "$utf16_time" \
    "$(ratio "$utf16_time" "$utf16_cat")" "$(ratio "$utf16_time" "$cp932_time")"
  printf '  %-36s %8s s  %6s x cat\n' "code page 932, --no-shorten" "$no_shorten_time" \
    "$(ratio "$no_shorten_time" "$cat_time")"
  printf '  %-36s %8s s  %6s x cp932 -o (%s s)\n' "UTF-8, -o FILE" "$utf8_saved_time" \
    "$(ratio "$utf8_saved_time" "$saved_time")" "$saved_time"
  printf '  %-36s %8s s  %6s x 200 runs (%s s; goal 0.5)\n' "200 logs, --output-dir" "$one_call_time" \
    "$(ratio "$one_call_time" "$separate_time")" "$separate_time"
done
for input in "$log" "$utf8" "$utf16"; do
  peak=$(/usr/bin/time -f %M "$convert" "$input" 2>&1 >/dev/null | tail -n 1)
  printf 'peak memory, %s on %s cores: %s KiB (64 MiB is 65536 KiB)\n' "${input##*/}" "$all" "$peak"
done
