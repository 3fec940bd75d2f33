#!/usr/bin/env bash
# Runs every libFuzzer target in BIN_DIR, from the seed corpus kept in fuzz/corpus/<target> (or
# $FUZZ_CORPUS/<target>), sharing SECONDS between them by how much code each covers: each target
# first runs its seed corpus once (-runs=0), and the edges that run covers (its "cov:") are its
# weight, so a target that reaches more code gets more of the time, whatever its speed (at least
# one second each). At the end a table gives each target's seconds, executions and executions a
# second. An input that fails a target is kept in build/fuzz/artifacts (or $FUZZ_ARTIFACTS) and
# named in the output.
set -euo pipefail
bin=${1:?usage: fuzz.sh BIN_DIR SECONDS}
seconds=${2:-300}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: SECONDS must be a whole number of at least 1, not '$seconds'" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
artifacts=${FUZZ_ARTIFACTS:-$top/build/fuzz/artifacts}
corpus=${FUZZ_CORPUS:-$top/fuzz/corpus}
shopt -s nullglob
targets=("$bin"/*-fuzz)
[[ ${#targets[@]} -gt 0 ]] || { echo "fuzz: no fuzz targets in $bin" >&2; exit 1; }
mkdir -p "$artifacts"
options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096)

# The weights: the edges each target's seed corpus covers.
declare -A coverage
total=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  seeds="$corpus/$name"
  [[ -d $seeds ]] || { echo "fuzz: no seed corpus $seeds" >&2; exit 1; }
  log=$(mktemp)
  "$target" -runs=0 "${options[@]}" "$seeds" 2>"$log" || {
    tail -n 60 "$log"
    echo "fuzz: $name fails on its seed corpus" >&2
    exit 1
  }
  cov=$(sed -n 's/^#[0-9]*[[:space:]]*INITED cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  [[ $cov =~ ^[0-9]+$ && $cov -gt 0 ]] || cov=1
  coverage[$name]=$cov
  total=$((total + cov))
done

summary=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  each=$((seconds * coverage[$name] / total))
  ((each >= 1)) || each=1
  work=$(mktemp -d)
  seeds="$corpus/$name"
  echo "fuzz: $name for ${each}s (its seeds cover ${coverage[$name]} of the ${total} edges of all targets' seeds)"
  "$target" -max_total_time="$each" "${options[@]}" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$work" "$seeds" 2>"$work.log" || {
    tail -n 60 "$work.log"
    echo "fuzz: $name failed; the input is in $artifacts" >&2
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$work.log" || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)$/\1/p' "$work.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *\([0-9]*\)$/\1/p' "$work.log")
  summary+=("$(printf '%-22s %6s s %12s executions %8s a second' "$name" "$each" "${runs:-?}" "${rate:-?}")")
  rm -rf "$work" "$work.log"
done
echo "fuzz: each target's share of the ${seconds}s and what it ran:"
printf '  %s\n' "${summary[@]}"
