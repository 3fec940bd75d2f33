#!/usr/bin/env bash
# Without a display the window program fails to start: status 1 and one line on stderr that
# says why, in the system's words, and how to record the show instead.
set -euo pipefail
bin=$1
if [[ ! -x $bin/karvellon ]]; then
  echo "SKIP: no window program built in $bin"
  exit 77
fi
err=$(mktemp)
trap 'rm -f "$err"' EXIT
# The sanitizer builds' leak check would add its own lines about the system's libraries.
if [[ ${KARVELLON_SANITIZED:-0} == 1 ]]; then export ASAN_OPTIONS=detect_leaks=0; fi

# check HOW WANT... : runs the program with HOW's environment; the line must hold every WANT.
check() {
  local how=$1
  shift
  local status=0
  case $how in
    unset) env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin/karvellon" --mute 2>"$err" || status=$? ;;
    # Display 59535 is the highest X allows; no server has it.
    unreachable) env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:59535 "$bin/karvellon" --mute 2>"$err" || status=$? ;;
  esac
  echo "$how: $(cat "$err")"
  ((status == 1)) || { echo "FAIL: $how: exit status $status, not 1"; exit 1; }
  (($(wc -l <"$err") == 1)) || { echo "FAIL: $how: not one line on stderr"; exit 1; }
  local want
  for want in "$@" "karvellon-capture --gif show.gif"; do
    grep -qF -- "$want" "$err" || { echo "FAIL: $how: no '$want' in the message"; exit 1; }
  done
}

check unset "no display" "neither DISPLAY nor WAYLAND_DISPLAY is set"
check unreachable "cannot reach the X display ':59535'" "/tmp/.X11-unix/X59535: No such file or directory"
echo "PASS"
