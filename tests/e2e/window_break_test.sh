#!/usr/bin/env bash
# Control + Break in the window during the tour: "*Break*" and the prompt on screen as the
# capture tool shows them, then a key (after the short delay that drops keys) ends the program
# with status 0.
source "$(dirname "$0")/window_lib.sh"

# The two console lines, wherever the tour was: row 9 "*Break*", row 10 the prompt.
lines=(56x16+0+128 248x16+0+144)
crop_hashes() {
  local out=
  for area in "${lines[@]}"; do
    out+=$(convert "$1" -crop "$area" +repage -depth 8 rgb:- | md5sum | cut -c1-32)
  done
  echo "$out"
}

"$bin/karvellon-capture" --key step:3=Ctrl+Break --shot "exit=$work/break.png" >/dev/null ||
  fail "karvellon-capture"
want=$(crop_hashes "$work/break.png")

# The tour's marker shots, made before the window starts and reaching far beyond the steps a
# quick machine sees (about 100 s of tour): whenever the screen is first looked at, it can match.
shots=()
for n in $(seq 1 400); do shots+=(--shot "marker:$n=$work/shots/marker$n.png"); done
capture_refs "${shots[@]}" --key step:400=q

start_x
start_karvellon --mute
wait_for_window
wait_for_shot "$patience" '^marker' || fail "the tour did not appear"
echo "tour on screen at step ${shown#marker}"

type_keys ctrl+Pause
message_shown() {
  screen_png && [[ $(crop_hashes "$work/screen.png") == "$want" ]]
}
wait_until "$patience" message_shown || fail "no *Break* and prompt on screen"
running || fail "ended before a key was typed"

# The program drops keys for a short delay after the prompt; a key typed until it ends is
# sure to fall after that delay, on a machine of any speed.
type_until_exit space || fail "still running after a key was typed for ${patience} s"
((status == 0)) || fail "exit status $status"
echo "PASS"
