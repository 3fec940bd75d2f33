#!/usr/bin/env bash
# Runs a command with KARVELLON_SIMD set to LEVEL, or skips (status 77) where this processor
# cannot run that level:  at_simd_level.sh LEVEL COMMAND [ARGS...]
set -euo pipefail
level=${1:?usage: at_simd_level.sh scalar|sse2|avx2 COMMAND [ARGS...]}
shift
case $level in
  scalar) ;;
  sse2 | avx2)
    if [[ $(uname -m) != x86_64 ]] || ! grep -qw "$level" /proc/cpuinfo; then
      echo "skipped: this processor has no $level"
      exit 77
    fi
    ;;
  *) echo "at_simd_level.sh: no level '$level' (scalar, sse2 or avx2)" >&2; exit 2 ;;
esac
KARVELLON_SIMD=$level exec "$@"
