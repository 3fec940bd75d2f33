#!/usr/bin/env bash
# The window program's bad options: status 2 and one line saying what was wrong, before any
# window is asked for (so no display is needed); --help still prints the help and exits 0.
set -uo pipefail
bin=${1:?bin dir}
karvellon=$bin/karvellon
[[ -x $karvellon ]] || { echo "SKIP: no window program built in $bin"; exit 77; }
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cases=(
  "karvellon: --scale must be a whole number from 1 to 16, not '0' (see --help)|--scale 0"
  "karvellon: --scale must be a whole number from 1 to 16, not '17' (see --help)|--scale 17"
  "karvellon: --scale must be a whole number from 1 to 16, not '' (see --help)|--scale="
  "karvellon: --scale wants a value (see --help)|--scale"
  "karvellon: unknown option '--scal' (see --help)|--scal 2"
  "karvellon: --window-id must be an X window's id (decimal, or hexadecimal after 0x), not 'x1' (see --help)|--window-id x1"
  "karvellon: --window-id must be an X window's id (decimal, or hexadecimal after 0x), not '0' (see --help)|-window-id 0"
  "karvellon: --root and --window-id exclude each other (see --help)|-root --window-id 0x200001"
  "karvellon: --root draws in a window of the screen saver's; --full-screen and --scale are for the program's own (see --help)|--root --full-screen"
  "karvellon: --sound is for --root and --window-id (see --help)|--sound"
  "karvellon: --sound and --mute exclude each other (see --help)|--window-id 12 --sound --mute"
)
for row in "${cases[@]}"; do
  IFS='|' read -r message args <<<"$row"
  read -ra argv <<<"$args"
  err=$(DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= "$karvellon" "${argv[@]}" 2>&1 >/dev/null)
  status=$?
  [[ $status -eq 2 ]] || fail "$args: status $status"
  [[ "$err" == "$message" ]] || fail "$args: '$err', wanted '$message'"
done
"$karvellon" --help | grep -q -- '--scale N' || fail "--help shows no --scale"
[[ ${PIPESTATUS[0]} -eq 0 ]] || fail "--help status ${PIPESTATUS[0]}"

[[ $failures -eq 0 ]] || exit 1
echo "window options: ok"
