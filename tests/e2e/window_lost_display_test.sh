#!/usr/bin/env bash
# The X server going away mid-show: the program says so in its own words, one line, status 1.
source "$(dirname "$0")/window_lib.sh"

start_x
display=$DISPLAY
start_karvellon --mute
wait_for_window
stop_x
wait_for_exit || fail "still running after its X server ended"
((status == 1)) || fail "exit status $status"
want="karvellon: lost the X display '$display'"
[[ $(cat "$work/stderr") == "$want" ]] || fail "stderr is not the one line \"$want\""
echo "PASS"
