#!/usr/bin/env bash
# The picture fills the screen, or the window, by the page's rule, seen at every picture
# pixel's centre against the recorder's shot of the closing screen: full screen on a bare X
# server at 1280 x 1024 (2x fills it: whole pixels, exactly), 1366 x 768 and 1920 x 1080
# (smoothed down from 2x and 3x: each pixel's colour or very close), and a 500 x 375 window
# (below 1x: the area average, so strokes fade but never vanish).
source "$(dirname "$0")/window_lib.sh"
check=$(dirname "$0")/window_fill_check.py
command -v python3 >/dev/null || fail "python3 is missing"

capture_refs --shot "closing=$work/shots/closing.png" --key step:2=q

# start_x_at SIZE: a private X server of that size, no window manager (a kiosk's).
start_x_at() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  x_started() { [[ -s $work/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
  wait_until "$patience" x_started || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$work/display")
  wait_until "$patience" xdotool getdisplaygeometry >/dev/null 2>&1 || fail "$1: Xvfb does not answer"
}

# capture FILE: the screen, or with $own_window set only the program's window, into FILE.
own_window=
capture() {
  if [[ -n $own_window ]]; then
    xwd -id "$wid" -silent >"$1" 2>/dev/null
  else
    xwd -root -silent >"$1" 2>/dev/null
  fi
}

# last_still_picture: captures the screen again and again while the program runs, and keeps in
# $work/still.xwd the last capture that equals the one before it. The closing screen is the
# picture held last, for seconds; the check of a capture (slow, in the area mode, on a loaded
# machine) is made afterwards, so that no capture is missed while an earlier one is checked.
last_still_picture() {
  rm -f "$work/still.xwd" "$work/before.xwd"
  local deadline=$((SECONDS + patience))
  while running && ((SECONDS < deadline)); do
    capture "$work/now.xwd" || break
    if [[ -s $work/before.xwd ]] && cmp -s "$work/now.xwd" "$work/before.xwd"; then
      cp "$work/now.xwd" "$work/still.xwd"
    fi
    mv "$work/now.xwd" "$work/before.xwd"
    sleep 0.1
  done
  [[ -s $work/still.xwd ]]
}

# SIZE X Y W H MODE [window]: the screen's size, where the picture must lie, how it is drawn;
# "window": a window of the program's own, made 500 x 375, instead of full screen.
cases=(
  "1280x1024 0 32 1280 960 whole"
  "1366x768 171 0 1024 768 smooth"
  "1920x1080 240 0 1440 1080 smooth"
  "1600x1200 0 0 500 375 area window"
)
for c in "${cases[@]}"; do
  read -r size x y w h mode how <<<"$c"
  start_x_at "$size"
  own_window=
  if [[ $how == window ]]; then
    own_window=yes
    start_karvellon --mute
    wait_for_window
    # The toolkit may place its new window after it is mapped, and so after our move: ask
    # again until the window is where the check looks.
    window_placed() {
      eval "$(xdotool getwindowgeometry --shell "$wid")"
      [[ ${WIDTH}x$HEIGHT+$X+$Y == 500x375+0+0 ]] && return 0
      xdotool windowmove "$wid" 0 0 windowsize "$wid" 500 375 >/dev/null 2>&1
      return 1
    }
    wait_until "$patience" window_placed || fail "the window stays at ${WIDTH}x$HEIGHT+$X+$Y"
  else
    start_karvellon --mute --full-screen
    wait_for_window
  fi
  type_keys q || fail "$size: could not type q"
  last_still_picture || fail "$size: no picture held still until the program ended"
  wait_for_exit || fail "$size: still running after the closing screen"
  # A capture of the window alone has the picture at its own 0,0.
  if [[ -n $own_window ]]; then at=(0 0); else at=("$x" "$y"); fi
  "$check" "$work/still.xwd" "$work/shots/closing.png" "${at[@]}" "$w" "$h" "$mode" >"$work/check.log" 2>&1 ||
    fail "$size: the closing screen is not shown $mode at ${w}x$h+$x+$y: $(cat "$work/check.log")"
  echo "$size: the closing screen shown $mode at ${w}x$h+$x+$y"
  ((status == 0)) || fail "$size: exit status $status"
  stop_x
done
echo "PASS"
