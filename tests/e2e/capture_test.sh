#!/usr/bin/env bash
# The capture tool's contract: exit statuses, the exit shot, the trace's stages in order.
set -euo pipefail
bin=${1:?bin dir}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$bin/karvellon-capture" --shot "exit=$work/x.png" --trace "$work/t.jsonl" || fail "show status $?"
file "$work/x.png" | grep -q 'PNG image data, 640 x 480, 4-bit colormap' || fail "exit shot: $(file "$work/x.png")"
stages=$(grep -o '"event":"stage","name":"[a-z]*"' "$work/t.jsonl" | sed 's/.*name":"//; s/"//' | tr '\n' ' ')
[[ "$stages" == "start frame ring captions tour closing end " ]] || fail "stages: $stages"
tail -n 1 "$work/t.jsonl" | grep -q '"event":"exit","status":0' || fail "last trace line: $(tail -n 1 "$work/t.jsonl")"

set +e
"$bin/karvellon-capture" --no-such-option 2>/dev/null; [[ $? -eq 2 ]] || fail "bad option not 2"
"$bin/karvellon-capture" --key later=a 2>/dev/null; [[ $? -eq 2 ]] || fail "bad key moment not 2"
"$bin/karvellon-capture" --shot start=a.png 2>/dev/null; [[ $? -eq 2 ]] || fail "bad shot moment not 2"
"$bin/karvellon-capture" --max-seconds 0.001 --shot "exit=$work/cut.png" 2>/dev/null
[[ $? -eq 3 ]] || fail "limit not 3"
[[ -s "$work/cut.png" ]] || fail "no exit shot when the limit ends the run"
echo "capture: ok"
