#!/usr/bin/env bash
# Runs every libFuzzer target in BIN_DIR, from the seed corpus kept in fuzz/corpus/<target>,
# sharing SECONDS between them (at least one second each). An input that fails a target is kept
# in build/fuzz/artifacts (or $FUZZ_ARTIFACTS) and named in the output.
set -euo pipefail
bin=${1:?usage: fuzz.sh BIN_DIR SECONDS}
seconds=${2:-300}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: SECONDS must be a whole number of at least 1, not '$seconds'" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
artifacts=${FUZZ_ARTIFACTS:-$top/build/fuzz/artifacts}
shopt -s nullglob
targets=("$bin"/*-fuzz)
[[ ${#targets[@]} -gt 0 ]] || { echo "fuzz: no fuzz targets in $bin" >&2; exit 1; }
each=$((seconds / ${#targets[@]}))
((each >= 1)) || each=1
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds="$top/fuzz/corpus/$name"
  [[ -d $seeds ]] || { echo "fuzz: no seed corpus $seeds" >&2; exit 1; }
  echo "fuzz: $name for ${each}s"
  "$target" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" "$seeds" 2>"$work.log" || {
    tail -n 60 "$work.log"
    echo "fuzz: $name failed; the input is in $artifacts" >&2
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$work.log" || true
  rm -rf "$work" "$work.log"
done
