#!/usr/bin/env bash
# The window as a desktop sees it: a --scale larger than the desktop brought down to the largest
# that fits, with one line saying so; the marker icon on the window; Print Screen saving into
# ~/Pictures when no user-dirs file names a folder, its absolute path on stderr and, for a few
# seconds, in the window title.
source "$(dirname "$0")/window_lib.sh"
command -v xprop >/dev/null || fail "xprop is missing (run scripts/setup.sh run test)"
icon_png=$bin/../icons/64x64/karvellon.png
[[ -s $icon_png ]] || fail "no 64 x 64 icon built at $icon_png"
karvellon=$(realpath "$karvellon")

# From a folder of its own, so that a path relative to it would show.
mkdir -p "$work/home/Pictures" "$work/run"
cd "$work/run" || fail "cd"
unset XDG_CONFIG_HOME
start_x
HOME=$work/home start_karvellon --mute --scale 4
wait_for_window

# Xvfb's 1600 x 1200 desktop holds 2 x 640 x 480 but not 4.
lines=$(grep -c 'scale' "$work/stderr")
((lines == 1)) || fail "$lines lines about the scale on stderr"
grep -q -- '--scale 4 does not fit the desktop (1600 x 1200); using 2$' "$work/stderr" ||
  fail "no word of the scale brought down"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[[ $WIDTH == 1280 && $HEIGHT == 960 ]] || fail "window ${WIDTH}x$HEIGHT, want 1280x960"

# The window's icon: the installed 64 x 64 marker, pixel for pixel (as 0xAARRGGBB numbers).
want="64 64 $(convert "$icon_png" -depth 8 rgba:- | od -An -v -tu1 | awk '
  { for (i = 1; i <= NF; ++i) v[n++] = $i }
  END { for (i = 0; i < n; i += 4) printf "%s%.0f", (i ? " " : ""), v[i + 3] * 16777216 + v[i] * 65536 + v[i + 1] * 256 + v[i + 2] }')"
got=
icon_shown() {
  got=$(xprop -id "$wid" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON | sed 's/.* = //; s/,//g')
  [[ $got == "$want" ]]
}
wait_until "$patience" icon_shown || fail "the window's icon is not the marker (got ${got:0:60}...)"

# Print Screen: into ~/Pictures, the absolute path on stderr and in the title.
type_keys Print
wait_until "$patience" grep -q 'saved the screen as ' "$work/stderr" || fail "Print Screen saved nothing"
saved=$(sed -n 's/^karvellon: saved the screen as //p' "$work/stderr")
[[ $saved == "$work/home/Pictures/karvellon-"*.png ]] || fail "saved as '$saved', not in ~/Pictures"
[[ -s $saved ]] || fail "$saved is not there"
title_is() { [[ $(xdotool getwindowname "$wid" 2>/dev/null) == "$1" ]]; }
wait_until "$patience" title_is "KARVELLON - saved $saved" || fail "the title does not show $saved"
# ... for a few seconds of wall time, then the plain title again.
wait_until "$patience" title_is "KARVELLON" || fail "the title keeps '$(xdotool getwindowname "$wid")'"
running || fail "Print Screen ended the show"
[[ -z $(ls -A "$work/run") ]] || fail "files in the current folder: $(ls -A "$work/run")"

kill -TERM "$app_pid"
wait_for_exit "$patience" || fail "still running after SIGTERM"
((status == 0)) || fail "exit status $status"
echo "PASS"
