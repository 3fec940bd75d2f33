#!/usr/bin/env bash
# Runs every libFuzzer target in BIN_DIR for SECONDS each, from the seed corpus kept in fuzz/corpus/<target>.
set -euo pipefail
bin=${1:?usage: fuzz.sh BIN_DIR SECONDS}
seconds=${2:-300}
top=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$bin"/*-fuzz)
[[ ${#targets[@]} -gt 0 ]] || { echo "fuzz: no fuzz targets in $bin" >&2; exit 1; }
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds="$top/fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 "$work" "$seeds" 2>"$work.log" || { tail -n 60 "$work.log"; exit 1; }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$work.log" || true
  rm -rf "$work" "$work.log"
done
