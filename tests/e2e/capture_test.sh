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

# "-" is standard output: a redirect and a pipe get the output, and no file named "-" is made.
(cd "$work" && "$bin/karvellon-capture" --gif - --trace "$work/pipe.jsonl" >"$work/out.gif") ||
  fail "--gif - to a file: status $?"
[[ $(head -c 6 "$work/out.gif") == GIF89a ]] || fail "--gif - wrote no GIF to standard output"
(cd "$work" && "$bin/karvellon-capture" --shot exit=- | cat >"$work/out.png") ||
  fail "--shot exit=- to a pipe: status $?"
file "$work/out.png" | grep -q 'PNG image data' || fail "--shot exit=- to a pipe: $(file "$work/out.png")"
[[ ! -e $work/- ]] || fail "a file named - was made"
echo "capture: ok"
