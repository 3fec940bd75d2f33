#!/usr/bin/env bash
# Without a display the window program fails to start: status 1 and one line on stderr that
# says why and how to record the show instead.
set -euo pipefail
bin=$1
if [[ ! -x $bin/karvellon ]]; then
  echo "SKIP: no window program built in $bin"
  exit 77
fi
err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin/karvellon" --mute 2>"$err" || status=$?
cat "$err"
((status == 1)) || { echo "FAIL: exit status $status, not 1"; exit 1; }
(($(wc -l <"$err") == 1)) || { echo "FAIL: not one line on stderr"; exit 1; }
grep -q "no display" "$err" || { echo "FAIL: does not say why"; exit 1; }
grep -q "karvellon-capture --gif show.gif" "$err" || { echo "FAIL: no word of the capture tool"; exit 1; }
echo "PASS"
