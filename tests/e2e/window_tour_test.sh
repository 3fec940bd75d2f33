#!/usr/bin/env bash
# The window program under a real X server: the tour on screen as the capture tool records it,
# keys that do not end it, Print Screen, a letter that does, the closing screen, the exit and
# the sound of the first tones.
source "$(dirname "$0")/window_lib.sh"

# What the screen must show: the capture tool's shots of the same moments. The window's tour
# runs on while the test looks, so the shots reach far beyond what a quick machine needs
# (about 100 s of tour); the checks below wait for the screen, never for a moment in time.
steps=400
shots=()
for n in $(seq 1 "$steps"); do
  shots+=(--shot "marker:$n=$work/shots/marker$n.png" --shot "step:$n=$work/shots/step$n.png")
done
capture_refs "${shots[@]}" --key "step:$steps=q" --shot "closing=$work/shots/closing.png" \
  --trace "$work/trace"
closing_us=$(awk -F'[:,]' '/"name":"closing"/ { c = $2 } /"name":"end"/ { e = $2 } END { print e - c }' \
  "$work/trace")

start_x
mkdir -p "$work/config" "$work/pictures"
echo "XDG_PICTURES_DIR=\"$work/pictures\"" >"$work/config/user-dirs.dirs"
XDG_CONFIG_HOME=$work/config start_karvellon
wait_for_window
echo "window mapped $((SECONDS - started)) s after start"

# Most of each step the marker sits in its station: one of the marker shots is on screen.
wait_for_shot "$patience" '^marker' || fail "the tour did not appear (screen matches no marker shot)"
first=${shown#marker}
echo "tour on screen at step $first"

# Print Screen saves the picture being shown, without stopping the show. A press may fall
# while a step draws, between two shots; pressing again until one is a shot needs no luck.
saved_count() { compgen -G "$work/pictures/karvellon-*.png" | wc -l; }
saved_shot=
press=0
deadline=$((SECONDS + patience))
until [[ $saved_shot =~ ^(marker|step) ]]; do
  ((SECONDS < deadline)) || fail "none of the $press saved pictures is one of the tour's"
  press=$((press + 1))
  type_keys Print
  wait_until "$patience" eval '(($(saved_count) >= press))' || fail "Print Screen saved no picture"
  # The newest picture is this press's.
  saved=$(ls -t "$work"/pictures/karvellon-*.png | head -n1)
  wait_until "$patience" grep -q "saved the screen as $saved" "$work/stderr" || fail "no word of $saved"
  saved_shot=$(awk -v h="$(picture_hash "$saved")" '$1 == h { print $2; exit }' "$work/refs")
done
echo "Print Screen saved $saved_shot (press $press)"
running || fail "Print Screen ended the show"

# Page Up (an extended key the poll drops) and Shift alone do not end the tour.
type_keys Prior
type_keys shift
after=$((first + 1))
tour_moved_on() { shot_matches '^marker' && ((${shown#marker} > after)); }
wait_until "$patience" tour_moved_on || fail "the tour stopped after Page Up and Shift"
echo "tour goes on at step ${shown#marker}"

# A letter ends the tour: the closing screen, then the end within the closing pause.
typed=$SECONDS
type_keys q
wait_for_shot "$patience" '^closing$' || fail "the closing screen did not appear"
wait_for_exit || fail "still running ${patience} s after the closing screen"
((status == 0)) || fail "exit status $status"
echo "closed and ended $((SECONDS - typed)) s after the key (closing pause $((closing_us / 1000)) ms)"

# The sound: the tour's first tones, one clock tick each, at 66, 131 and 196 Hz.
tones=$(od -An -v -td2 -w2 "$work/sound.raw" | awk '
  done { next }
  # Runs of sound between silences; the frequency from the spacing of its sign changes.
  $1 != 0 && !on { on = 1; changes = 0; first = 0; prev = $1; next }
  $1 != 0 && on { if ((prev < 0) != ($1 < 0)) { changes++; if (!first) first = NR; last = NR } prev = $1; next }
  $1 == 0 && on { on = 0; if (changes > 1) { printf "%.0f ", 44100 / (2 * (last - first) / (changes - 1)); if (++n == 3) done = 1 } }')
echo "first tones: $tones"
read -r -a hz <<<"$tones"
((${#hz[@]} == 3)) || fail "fewer than three tones in the sound"
want=(66 131 196)
for i in 0 1 2; do
  ((hz[i] >= want[i] - 2 && hz[i] <= want[i] + 2)) || fail "tone $((i + 1)) at ${hz[i]} Hz, not ${want[i]}"
done
echo "PASS"
