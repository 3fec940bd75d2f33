#!/usr/bin/env bash
# Instruction counts of the recorder under callgrind, which do not depend on the machine's
# load the way times do:
#   bench/instructions.sh [BIN_DIR] [RUNS]
# - start-up: a whole run of `karvellon-capture --max-seconds 0.000001`, which stops at once;
# - the whole show past start-up: a default run (Space at step 24) less that;
# - a tour step: a run of 240 steps less the default run, over the 216 steps between them.
# Whole runs vary by some ten thousand instructions from run to run (the loader and the
# libraries' own start), so each is made RUNS times (default 3) and the median taken. The same
# figures counted inside the title sequence alone (callgrind's --toggle-collect) are exact,
# and are printed beside them.
set -euo pipefail
bin=${1:-build/release/bin}
runs=${2:-3}
capture="$(cd "$bin" 2>/dev/null && pwd)/karvellon-capture"
[[ -x $capture ]] || { echo "instructions.sh: no karvellon-capture in $bin (make release)" >&2; exit 2; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "instructions.sh: RUNS must be a whole number of at least 1" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is missing (apt-get install valgrind)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count [CALLGRIND OPTIONS...] -- CAPTURE OPTIONS...: the instructions callgrind collected.
count() {
  local options=()
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  # The recorder wants something to write: a shot whose moment never comes costs one compare a
  # step and writes nothing, so the run ends with status 1 (or the limit's 3 for the run
  # stopped at once); only the count matters here.
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "${options[@]}" \
    "$capture" --shot step:2000000000="$work/never.png" "$@" 2>&1 >/dev/null || true) |
    awk '/Collected :/ { print $4 }'
}

# median CALLGRIND OPTIONS... -- CAPTURE OPTIONS...: of RUNS counts.
median() {
  local i
  for ((i = 0; i < runs; i++)); do count "$@"; done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

inside=--toggle-collect='karvellon::RunTitleSequence*'
[[ -n $(count -- --max-seconds 0.000001) ]] || { echo "instructions.sh: callgrind counted nothing" >&2; exit 1; }
start=$(median -- --max-seconds 0.000001)
show=$(median -- )
long=$(median -- --key step:240=Space)
show_inside=$(count "$inside" --)
long_inside=$(count "$inside" -- --key step:240=Space)

printf '%-34s%14s%20s\n' 'instructions' 'whole runs' 'title sequence only'
printf '%-34s%14d%20s\n' 'start-up (--max-seconds 0.000001)' "$start" ''
printf '%-34s%14d%20d\n' 'whole show past start-up' "$((show - start))" "$show_inside"
printf '%-34s%14d%20d\n' 'a tour step (240 against 24 steps)' "$(((long - show) / 216))" \
  "$(((long_inside - show_inside) / 216))"
