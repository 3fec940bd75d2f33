#!/usr/bin/env bash
# Every C++ file of the tree as the repo's .clang-format makes it. Prints the files that differ.
set -euo pipefail
cd "${1:-.}"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $format ]]; then
  echo "check-format: clang-format is not installed (make setup-test installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' 2>/dev/null ||
  find src apps bench fuzz tests tools -name '*.[ch]pp')
"$format" --dry-run --Werror "${files[@]}"
