#!/usr/bin/env bash
# Runs the whole CTest suite several times in a row and prints how many runs passed: the way to
# find tests that pass on a quiet machine only. Optionally with every core the suite may use kept
# busy by a CPU burner (started and stopped here), and optionally pinned to some cores.
#
#   scripts/stress-suite.sh [--runs N] [--load] [--cpus LIST] [--preset NAME] [-- CTEST-ARGS...]
#
#   --runs N      how many runs (default 10)
#   --load        one busy loop on each core the suite runs on, for as long as the runs last
#   --cpus LIST   run the suite (and the load) on these cores only, as taskset -c takes them
#   --preset NAME the CTest preset (default dev); build it first (make dev)
# Logs of failed runs are kept; their folder is printed at the end. Exit 0 when every run passed.
set -euo pipefail

runs=10
load=false
cpus=
preset=dev
extra=()
while (($# > 0)); do
  case $1 in
    --runs) runs=${2:?--runs wants a number}; shift 2 ;;
    --load) load=true; shift ;;
    --cpus) cpus=${2:?--cpus wants a list of cores}; shift 2 ;;
    --preset) preset=${2:?--preset wants a name}; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "stress-suite: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "stress-suite: --runs wants a whole number of at least 1, got '$runs'" >&2; exit 2; }

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
pin=()
if [[ -n $cpus ]]; then
  command -v taskset >/dev/null || { echo "stress-suite: taskset is missing (util-linux)" >&2; exit 1; }
  taskset -c "$cpus" true || { echo "stress-suite: cannot run on cores '$cpus'" >&2; exit 2; }
  pin=(taskset -c "$cpus")
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/stress-suite.XXXXXX")
burners=()
stop_load() {
  local pid
  for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null || true; done
  burners=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM

if $load; then
  # One burner per core the suite may use, each held to its core so none of them migrates.
  mapfile -t cores < <("${pin[@]}" bash -c 'taskset -cp $$' | sed 's/.*: //' | tr ',' '\n' |
    awk -F- 'NF == 2 { for (c = $1; c <= $2; c++) print c; next } { print }')
  for core in "${cores[@]}"; do
    taskset -c "$core" bash -c 'while :; do :; done' &
    burners+=($!)
  done
  echo "stress-suite: load on cores ${cores[*]}"
fi

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "stress-suite: $runs run(s) of ctest --preset $preset${cpus:+ on cores $cpus} at $commit"
passed=0
for ((run = 1; run <= runs; run++)); do
  log=$logs/run$run.log
  if "${pin[@]}" ctest --preset "$preset" "${extra[@]}" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "run $run: passed ($(grep -Eo 'out of [0-9]+' "$log" | sed 's/out of //') tests)"
    rm -f "$log"
  else
    failed=$(awk '/The following tests FAILED:/ { on = 1; next } on && NF { print $3 }' "$log" | tr '\n' ' ')
    echo "run $run: FAILED ${failed:-(see $log)}"
  fi
done
stop_load
echo "stress-suite: $passed of $runs runs passed${cpus:+ on cores $cpus}$($load && echo ', loaded') at $commit"
if ((passed == runs)); then
  rmdir "$logs" 2>/dev/null || true
  exit 0
fi
echo "stress-suite: logs of the failed runs in $logs"
exit 1
