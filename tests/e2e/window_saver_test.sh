#!/usr/bin/env bash
# As a screen saver: --window-id (and -window-id, as screen savers spell it) draws into a
# window someone else made, XSCREENSAVER_WINDOW names that window for --root, and -root alone
# draws on the root window; each sized to its window by the filling rule, silent, the pointer
# left alone, the X server's own saver not held off, SIGTERM ending it with 0; a window that
# goes away ends it with status 1 and one line.
source "$(dirname "$0")/window_lib.sh"
probe=$bin/e2e-x-probe
[[ -x $probe ]] || fail "no $probe built"
check=$(dirname "$0")/window_fill_check.py

capture_refs --shot "board=$work/shots/board.png" --key step:2=q
start_x

# make_window W H: a window of the probe's; sets $given (its id) and $window_pid.
window_pid=
make_window() {
  rm -f "$work/window-id"
  "$probe" window "$1" "$2" >"$work/window-id" &
  window_pid=$!
  wait_until "$patience" test -s "$work/window-id" || fail "the probe made no window"
  given=$(head -n1 "$work/window-id")
}
end_window() { kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null || true; }

# shows_board ID X Y W H MODE: the window shows the board there (the marker's cells aside).
shows_board() {
  local id=$1
  shift
  if [[ $id == root ]]; then
    xwd -root -silent >"$work/given.xwd" 2>/dev/null || return 1
  else
    xwd -id "$id" -silent >"$work/given.xwd" 2>/dev/null || return 1
  fi
  "$check" "$work/given.xwd" "$work/shots/board.png" "$@" 0.02 >"$work/check.log" 2>&1
}

end_with_term() {
  kill -TERM "$app_pid"
  wait_for_exit || fail "$1: still running after SIGTERM"
  ((status == 0)) || fail "$1: exit status $status after SIGTERM"
}

# Into a window of 800 x 600: 1.25x, smoothed down from 2x.
for spelling in --window-id -window-id; do
  make_window 800 600
  start_karvellon "$spelling" "$given"
  wait_until "$patience" shows_board "$given" 0 0 800 600 smooth ||
    fail "$spelling: the window does not show the board: $(cat "$work/check.log")"
  [[ $("$probe" pointer) == shown ]] || fail "$spelling: the pointer was hidden"
  [[ ! -s $work/sound.raw ]] || fail "$spelling: sound without --sound"
  end_with_term "$spelling"
  [[ ! -s $work/stderr ]] || fail "$spelling: said something: $(cat "$work/stderr")"
  end_window
  echo "$spelling: the board in the window, smoothed; silent; SIGTERM ends it with 0"
done

# XSCREENSAVER_WINDOW names the window for --root; one below 1x is averaged.
make_window 400 300
XSCREENSAVER_WINDOW=$given start_karvellon --root --sound
wait_until "$patience" shows_board "$given" 0 0 400 300 area ||
  fail "XSCREENSAVER_WINDOW: the window does not show the board: $(cat "$work/check.log")"
wait_until "$patience" test -s "$work/sound.raw" || fail "--sound: no sound"
# The window goes away: one line, status 1.
end_window
wait_for_exit || fail "still running after its window went away"
((status == 1)) || fail "exit status $status after the window went away"
[[ $(cat "$work/stderr") == "karvellon: the window $given has gone" ]] ||
  fail "what it said when the window went away: $(cat "$work/stderr")"
echo "XSCREENSAVER_WINDOW: the board averaged into $given; its loss ends it with 1 and one line"

# -root on the root window of 1600 x 1200 (2.5x: smoothed down from 3x), the X server's saver
# left free.
xset s 2 0
start_karvellon -root
wait_until "$patience" shows_board root 0 0 1600 1200 smooth ||
  fail "-root: the root window does not show the board: $(cat "$work/check.log")"
wait_until "$patience" eval '[[ $("$probe" saver) == on ]]' || fail "-root: the X server's saver is held off"
end_with_term "-root"
echo "-root: the board on the root window, smoothed; the X server's saver free"
echo "PASS"
