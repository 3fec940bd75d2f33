#!/usr/bin/env bash
# A long fuzz campaign for one target: at least EXECUTIONS inputs, on JOBS cores, starting from
# the committed seed corpus, then the new inputs that add coverage merged into that corpus
# (libFuzzer's -merge=1 keeps only those, each as small as found). Prints the executions run,
# the corpus before and after, and any failing input (kept in build/fuzz/artifacts).
#
#   scripts/fuzz-campaign.sh BIN_DIR TARGET EXECUTIONS [JOBS]
set -euo pipefail
bin=$(cd "${1:?usage: fuzz-campaign.sh BIN_DIR TARGET EXECUTIONS [JOBS]}" && pwd)
name=${2:?usage: fuzz-campaign.sh BIN_DIR TARGET EXECUTIONS [JOBS]}
executions=${3:?usage: fuzz-campaign.sh BIN_DIR TARGET EXECUTIONS [JOBS]}
jobs=${4:-8}
[[ $executions =~ ^[1-9][0-9]*$ ]] || { echo "fuzz-campaign: EXECUTIONS must be a whole number, not '$executions'" >&2; exit 2; }
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "fuzz-campaign: JOBS must be a whole number, not '$jobs'" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
target="$bin/$name"
[[ -x $target ]] || { echo "fuzz-campaign: no fuzz target $target" >&2; exit 1; }
seeds="$top/fuzz/corpus/$name"
artifacts="$top/build/fuzz/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-campaign.XXXXXX")
trap 'rm -rf "$work"' EXIT
options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096)

before=$(find "$seeds" -type f | wc -l)
start=$(date +%s)
# Each job runs its share; new inputs go to the job folder, the seeds are read only.
each=$(((executions + jobs - 1) / jobs))
mkdir -p "$work/new"
(cd "$work" && "$target" "${options[@]}" -jobs="$jobs" -workers="$jobs" -runs="$each" \
  -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "$work/new" "$seeds" >/dev/null 2>&1) ||
  { grep -h -B5 -A30 'ERROR\|==ERROR' "$work"/fuzz-*.log | head -n 80; echo "fuzz-campaign: $name failed; the input is in $artifacts" >&2; exit 1; }
ran=$(cat "$work"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)$/\1/p' | awk '{ s += $1 } END { print s + 0 }')
seconds=$(($(date +%s) - start))
"$target" -merge=1 "${options[@]}" "$seeds" "$work/new" >"$work/merge.log" 2>&1 ||
  { tail -n 30 "$work/merge.log"; echo "fuzz-campaign: merging $name's new inputs failed" >&2; exit 1; }
after=$(find "$seeds" -type f | wc -l)
echo "fuzz-campaign: $name ran $ran executions in ${seconds}s on $jobs cores; nothing failed;" \
  "corpus $before -> $after inputs ($(sed -n 's/^MERGE-OUTER: \([0-9]* new files.*\)$/\1/p' "$work/merge.log"))"
