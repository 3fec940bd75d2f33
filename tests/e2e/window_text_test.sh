#!/usr/bin/env bash
# A character that no key of the US layout types, é, put on a key of the X server's keyboard
# map: in the window it reaches the show only as typed text (the PC character 130), and like
# any key the show reads it ends the tour; the program ends with status 0 after the closing
# pause.
source "$(dirname "$0")/window_lib.sh"
command -v xmodmap >/dev/null || fail "xmodmap is missing (run scripts/setup.sh run test)"

start_x
# The key that types 'a' on a US keyboard types é instead, from before the program starts.
xmodmap -e "keysym a = eacute Eacute" || fail "xmodmap could not put é on a key"
start_karvellon --mute
wait_for_window
# Typed before the tour, the key waits in the buffer for the first step's check.
type_keys eacute || fail "xdotool could not type é"
wait_for_exit || fail "still running ${patience} s after é was typed"
((status == 0)) || fail "exit status $status"
echo "PASS"
