#!/usr/bin/env bash
# Full screen on a bare X server (a kiosk: no window manager) and under a window manager
# (openbox): --full-screen --pixel-exact shows the whole picture at the largest whole scale,
# centred with black all round, as the recorder draws it (window_fill_test.sh has the filling
# without --pixel-exact); Alt+Enter gives the window back and a second one full screen again; the pointer hides once it rests and shows when it moves; the screen
# saver is held off while the show runs.
source "$(dirname "$0")/window_lib.sh"
probe=$bin/e2e-x-probe
[[ -x $probe ]] || fail "no $probe built"
for tool in xprop xset; do
  command -v "$tool" >/dev/null || fail "$tool is missing (run scripts/setup.sh run test)"
done

steps=400
shots=()
for n in $(seq 1 "$steps"); do
  shots+=(--shot "marker:$n=$work/shots/marker$n.png" --shot "step:$n=$work/shots/step$n.png")
done
capture_refs "${shots[@]}" --key "step:$steps=q"

probe_says() { [[ $("$probe" "$1" 2>/dev/null) == "$2" ]]; }
window_is() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [[ ${WIDTH}x$HEIGHT == "$1" ]]
}
# The pointer shows once it moves; the test moves it again until it sees it shown, so a slow
# look that comes after the pointer has already rested again costs only another move.
pointer_moved_and_shown() {
  xdotool mousemove_relative -- 3 3 >/dev/null 2>&1
  probe_says pointer shown
}

for manager in none openbox; do
  start_x
  [[ $manager == openbox ]] && start_openbox
  # A screen saver that comes on after a second idle: seen to come on without the show, and
  # then seen held off past its time while the show runs.
  xset s 1 0
  wait_until "$patience" probe_says saver on || fail "$manager: the screen saver never came on"
  xset s reset
  start_karvellon --mute --full-screen --pixel-exact
  wait_for_window
  wait_until "$patience" root_shows_at_2x '^(marker|step)' ||
    fail "$manager: the screen does not show the picture at 2x, centred (see $work/root.png)"
  window_is 1600x1200 || fail "$manager: full-screen window ${WIDTH}x$HEIGHT"
  echo "$manager: full screen shows $shown"

  wait_until "$patience" probe_says pointer hidden || fail "$manager: the resting pointer stays"
  wait_until "$patience" pointer_moved_and_shown || fail "$manager: the moved pointer stays hidden"
  wait_until "$patience" probe_says saver held || fail "$manager: the screen saver is not held off"

  # Alt+Enter: the window as before, at 2x, its pointer in sight once it has moved.
  type_keys alt+Return
  wait_until "$patience" window_is 1280x960 || fail "$manager: window ${WIDTH}x$HEIGHT after Alt+Enter"
  wait_for_shot "$patience" '^(marker|step)' || fail "$manager: the window shows no tour picture"
  wait_until "$patience" pointer_moved_and_shown || fail "$manager: no pointer in the window"
  # And full screen again.
  type_keys alt+Return
  wait_until "$patience" root_shows_at_2x '^(marker|step)' ||
    fail "$manager: the second Alt+Enter did not bring full screen back"
  window_is 1600x1200 || fail "$manager: full-screen window ${WIDTH}x$HEIGHT the second time"

  kill -TERM "$app_pid"
  wait_for_exit || fail "$manager: still running after SIGTERM"
  ((status == 0)) || fail "$manager: exit status $status"
  # With the show gone, the screen saver is free to come on again.
  wait_until "$patience" probe_says saver on || fail "$manager: the screen saver stays held off"
  stop_x
done
echo "PASS"
