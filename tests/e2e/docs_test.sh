#!/usr/bin/env bash
# The documents in docs/: their pictures are what karvellon-draw draws now (byte for byte; `make
# docs` draws them again), every picture is used and every one used is there, the macros, JSON
# lines and messages shown beside the pictures are the tool's own, the trace example is what
# the recorder writes, and the README links every document.
bin=$(cd "${1:?usage: docs_test.sh BIN_DIR}" && pwd)
source "$(dirname "$0")/check_lib.sh"
docs=$(cd "$(dirname "$0")/../../docs" && pwd)
export ASAN_OPTIONS=detect_leaks=0

bash "$docs/pictures.sh" "$bin" "$work/pictures" "$work/results" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "docs/pictures.sh"; verdict; }

for png in "$work"/pictures/*.png; do
  name=$(basename "$png")
  if [[ ! -e $docs/pictures/$name ]]; then
    fail "docs/pictures/$name is missing (make docs)"
  elif ! cmp -s "$png" "$docs/pictures/$name"; then
    fail "docs/pictures/$name is not what karvellon-draw draws now (make docs)"
  fi
done
for png in "$docs"/pictures/*.png; do
  [[ -e $work/pictures/$(basename "$png") ]] || fail "docs/pictures/$(basename "$png") is drawn by nothing"
done

# Pictures used and pictures there.
used=$(grep -oh 'pictures/[A-Za-z0-9_-]*\.png' "$docs"/*.md | sort -u)
for picture in $used; do
  [[ -e $docs/$picture ]] || fail "docs use $picture, which is not there"
done
for png in "$docs"/pictures/*.png; do
  grep -qx "pictures/$(basename "$png")" <<<"$used" || fail "no document shows pictures/$(basename "$png")"
done

# What stands beside a picture is what drew it: each macro and string argument, and for the
# draw tool's examples its JSON line and message too.
shown_in() {  # shown_in DOC TEXT
  grep -qF -- "$2" "$docs/$1" || fail "$1 does not show: $2"
}
for args in "$work"/results/macro-*.args "$work"/results/draw-*.args; do
  name=$(basename "$args" .args)
  doc=macro-language.md
  [[ $name == draw-* ]] && doc=draw-tool.md
  while IFS= read -r arg; do
    [[ $arg == --* ]] || shown_in "$doc" "$arg"
  done <"$args"
  if [[ $name == draw-* ]]; then
    shown_in draw-tool.md "$(cat "$work/results/$name.json")"
    [[ ! -s $work/results/$name.err ]] || shown_in draw-tool.md "$(cat "$work/results/$name.err")"
  fi
done

# The trace example, line for line.
(cd "$work" && "$bin/karvellon-capture" --key step:2=F1 --trace "$work/example.jsonl") ||
  fail "karvellon-capture for the trace example"
shown_in trace.md 'karvellon-capture --key step:2=F1 --trace show.jsonl'
while IFS= read -r line; do
  grep -qxF -- "$line" "$docs/trace.md" || fail "trace.md's example lacks the line $line"
done <"$work/example.jsonl"

for doc in "$docs"/*.md; do
  grep -qF "(docs/$(basename "$doc"))" "$docs/../README.md" || fail "the README does not link docs/$(basename "$doc")"
done

verdict
