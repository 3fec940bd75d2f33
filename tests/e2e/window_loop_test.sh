#!/usr/bin/env bash
# --loop: a key ends the tour as ever, the closing screen holds, and then the show starts again
# from a fresh board, twice over; only a signal (here Ctrl+C's SIGINT) ends it, status 0.
source "$(dirname "$0")/window_lib.sh"

steps=400
shots=()
for n in $(seq 1 "$steps"); do shots+=(--shot "marker:$n=$work/shots/marker$n.png"); done
capture_refs "${shots[@]}" --key "step:$steps=q" --shot "closing=$work/shots/closing.png"

start_x
start_karvellon --mute --loop
wait_for_window
for show in 1 2; do
  wait_for_shot "$patience" '^marker' || fail "show $show: no tour on screen"
  echo "show $show: tour at step ${shown#marker}"
  type_keys q
  wait_for_shot "$patience" '^closing$' || fail "show $show: no closing screen after the key"
done
# After the second closing pause a third show's tour, each marker as a fresh run draws it.
wait_for_shot "$patience" '^marker' || fail "no show after the second closing screen"
echo "show 3: tour at step ${shown#marker}"
running || fail "ended after the second show"

kill -INT "$app_pid"
wait_for_exit || fail "still running after SIGINT"
((status == 0)) || fail "exit status $status"
window_gone || fail "the window stayed after the end"
echo "PASS"
