#!/usr/bin/env bash
# Where there is no session bus to join (the environment names none, no runtime folder holds
# one) the window opens without starting one: the D-Bus library's launcher, a stand-in first
# on the PATH, is never run. The show still comes up and ends on SIGTERM with status 0.
source "$(dirname "$0")/window_lib.sh"

mkdir -p "$work/launcher"
cat >"$work/launcher/dbus-launch" <<LAUNCHER
#!/bin/sh
echo "\$*" >>"$work/launched"
exit 1
LAUNCHER
chmod +x "$work/launcher/dbus-launch"

start_x
unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
PATH=$work/launcher:$PATH start_karvellon --mute
wait_for_window
[[ ! -e $work/launched ]] || fail "the bus launcher ran: $(cat "$work/launched")"
kill -TERM "$app_pid"
wait_for_exit || fail "still running after SIGTERM"
((status == 0)) || fail "exit status $status"
echo "PASS"
