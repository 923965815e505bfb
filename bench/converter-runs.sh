# What the converter's shell benchmarks share (sourced, after `cd` to the
# project's root, with the script's own arguments): BUILD_DIR and BYTES, the
# built converter and log generator, a temporary folder removed at exit with
# a generated log of BYTES in it, read into the page cache, and timing.
#
# Sets build, bytes, convert, generate, tmp and log.
build=${1:-build}
bytes=${2:-100000000}
convert=$build/cli/mirelo-log-convert
generate=$build/bench/mirelo-log-generate
for program in "$convert" "$generate"; do
  [ -x "$program" ] || { echo "missing $program: build first (cmake --build $build)" >&2; exit 1; }
done
# GNU time (Debian package "time") reports the peak memory.
[ -x /usr/bin/time ] || scripts/install-deps.sh time

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
log=$tmp/log.txt
"$generate" "$bytes" 1 >"$log"
cat "$log" >/dev/null  # into the page cache before anything is timed

# Best wall time of 3 runs of a command, in seconds; its output is dropped
# (its messages are the caller's to drop). EPOCHREALTIME (bash 5) reads the
# clock without starting a process, which `date` would add to every time.
best_of_3() {
  local best=0 start end elapsed
  for _ in 1 2 3; do
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    elapsed=$((end - start))
    if [ "$best" -eq 0 ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.4f", us / 1e6 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
