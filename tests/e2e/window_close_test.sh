#!/usr/bin/env bash
# Closing the window (a window manager's WM_DELETE_WINDOW) while the board is drawn ends the
# program with status 0; so do SIGTERM and SIGINT.
source "$(dirname "$0")/window_lib.sh"

start_x
for way in close TERM INT; do
  start_karvellon --mute
  wait_for_window
  asked=$SECONDS
  case $way in
    close) "$bin/e2e-close-window" "$wid" || fail "could not send WM_DELETE_WINDOW" ;;
    *) kill -"$way" "$app_pid" ;;
  esac
  wait_for_exit || fail "$way: still running ${patience} s later"
  ((status == 0)) || fail "$way: exit status $status"
  echo "$way: ended with status 0 within $((SECONDS - asked)) s"
  # The server drops an ended client's windows when it gets to its closed connection.
  wait_until "$patience" window_gone || fail "$way: the window is still there"
done
echo "PASS"
