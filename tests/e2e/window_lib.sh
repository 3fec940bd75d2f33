# Helpers of the window program's end-to-end tests: a private X server, the window, its
# picture, keys. Sourced by the window_*_test.sh scripts with the binary folder as $1.
set -euo pipefail

bin=$1
karvellon=$bin/karvellon
if [[ ! -x $karvellon ]]; then
  echo "SKIP: no window program built in $bin"
  exit 77
fi
for tool in Xvfb xdotool xwd convert identify od awk; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (run scripts/setup.sh)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
wm_pid=
cleanup() {
  [[ -n $app_pid ]] && kill -KILL "$app_pid" 2>/dev/null || true
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [[ -n ${KEEP_WORK:-} ]] && echo "work left in $work" || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [[ -s $work/stderr ]] && { echo "--- karvellon's stderr:"; cat "$work/stderr"; }
  exit 1
}

# How long any single condition may take to come true; generous for a loaded machine.
patience=${KARVELLON_E2E_PATIENCE:-60}

# wait_until SECONDS COMMAND...: runs COMMAND until it succeeds; fails after SECONDS.
wait_until() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# A private X server big enough for the window at scale 2 (1280 x 960), on a free display.
# -noreset: an X server resets when its last client leaves, and a client that connects while
# it does is dropped; a test that starts the program again after it ended would race that.
start_x() {
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  x_started() { [[ -s $work/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
  wait_until "$patience" x_started || fail "Xvfb did not start"
  [[ -s $work/display ]] || fail "Xvfb ended at start: $(tail -n 3 "$work/xvfb.log")"
  export DISPLAY=:$(head -n1 "$work/display")
  # Ready is when a client gets an answer, not when the number is out.
  wait_until "$patience" xdotool getdisplaygeometry >/dev/null 2>&1 ||
    fail "X server $DISPLAY does not answer: $(tail -n 3 "$work/xvfb.log")"
}

# Ends the X server of start_x (and the window manager on it), so that another can start.
stop_x() {
  [[ -n $wm_pid ]] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; } || true
  [[ -n $xvfb_pid ]] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  wm_pid=
  xvfb_pid=
  rm -f "$work/display"
}

# A window manager on the X server: openbox, ready once it has named itself on the root window.
start_openbox() {
  command -v openbox >/dev/null || fail "openbox is missing (run scripts/setup.sh run test)"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wm_named() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until "$patience" wm_named || fail "openbox did not start: $(tail -n 3 "$work/openbox.log")"
}

# Starts the window program with its sound going to $work/sound.raw.
start_karvellon() {
  # The system's GL and D-Bus libraries leak when a window opens; only sanitizer builds care.
  if [[ ${KARVELLON_SANITIZED:-0} == 1 ]]; then export ASAN_OPTIONS=detect_leaks=0; fi
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$karvellon" "$@" 2>"$work/stderr" &
  app_pid=$!
  started=$SECONDS
}

window_mapped() {
  wid=$(xdotool search --onlyvisible --name '^KARVELLON$' 2>/dev/null | head -n1)
  [[ -n $wid ]]
}

window_mapped_or_ended() { window_mapped || ! running; }
wait_for_window() {
  wait_until "$patience" window_mapped_or_ended || fail "the window did not appear"
  if ! window_mapped; then
    wait "$app_pid" || status=$?
    fail "ended with status ${status:-0} before its window appeared"
  fi
}

# Whether the program still runs (an ended one stays a zombie until waited for).
running() {
  local state
  state=$(awk '{ print $3 }' "/proc/$app_pid/stat" 2>/dev/null) || return 1
  [[ -n $state && $state != Z ]]
}

# The picture's hash: ImageMagick's digest of its pixels, whatever the file's format.
picture_hash() { identify -format '%#' "$1"; }

# The window's content sampled back to 640 x 480, in $work/screen.png.
screen_png() {
  xwd -id "$wid" -silent >"$work/screen.xwd" 2>/dev/null &&
    convert "$work/screen.xwd" -sample 640x480! "$work/screen.png" 2>/dev/null
}

# The whole screen (the root window) as a person sees it, in $work/root.xwd.
root_xwd() { xwd -root -silent >"$work/root.xwd" 2>/dev/null; }

# Whether the whole screen shows the picture at 2x, centred on Xvfb's 1600 x 1200 with black
# all round; sets $shown to the reference shot it is (the picture sampled back to 640 x 480).
root_shows_at_2x() {
  root_xwd || return 1
  local black
  black=$(convert "$work/root.xwd" -fill black -draw 'rectangle 160,120 1439,1079' \
    -format '%[fx:maxima]' info: 2>/dev/null) || return 1
  [[ $black == 0 ]] || return 1
  convert "$work/root.xwd" -crop 1280x960+160+120 +repage -sample 640x480! "$work/root.png" \
    2>/dev/null || return 1
  local h
  h=$(picture_hash "$work/root.png") || return 1
  shown=$(awk -v h="$h" '$1 == h { print $2; exit }' "$work/refs")
  [[ -n $shown && $shown =~ $1 ]]
}

# The window's content as a picture hash.
screen_hash() {
  screen_png || return 1
  picture_hash "$work/screen.png"
}

# Types keys (xdotool's names) into the window as the keyboard would, through XTEST.
type_keys() {
  xdotool windowfocus --sync "$wid" key "$@"
}

# Reference shots from the capture tool: "HASH NAME" lines in $work/refs.
capture_refs() {
  mkdir -p "$work/shots"
  "$bin/karvellon-capture" "$@" >/dev/null || fail "karvellon-capture $*"
  # One run over all of them: hundreds of shots cost a second or two, not one process each.
  identify -format '%# %t\n' "$work"/shots/*.png >"$work/refs" || fail "cannot read the shots"
}

# The name of the reference shot the screen shows now, or nothing.
screen_shows() {
  local h
  h=$(screen_hash) || return 1
  awk -v h="$h" '$1 == h { print $2; exit }' "$work/refs"
}

# wait_for_shot SECONDS PATTERN: until the screen shows a reference whose name matches
# PATTERN (an extended regular expression); sets $shown.
shown=
shot_matches() {
  shown=$(screen_shows) || return 1
  [[ -n $shown && $shown =~ $1 ]]
}
wait_for_shot() { wait_until "$1" shot_matches "$2"; }

# wait_for_exit: until the program has ended (within the patience); sets $status.
status=
reap() {
  status=0
  wait "$app_pid" || status=$?
  app_pid=
}
wait_for_exit() {
  wait_until "$patience" eval '! running' || return 1
  reap
}

# type_until_exit KEY: types KEY (xdotool's name) into the window, again and again, until the
# program has ended; sets $status. For a program that drops the keys typed for a while (the
# failure stop's short delay), however long that while lasts on this machine.
type_until_exit() {
  type_keys "$1" || true
  local deadline=$((SECONDS + patience))
  while running; do
    ((SECONDS < deadline)) || return 1
    # The window keeps the focus it was given; once it has gone the key goes nowhere.
    xdotool key "$1" 2>/dev/null || true
    sleep 0.1
  done
  reap
}

# window_gone: no window of the program's name left on the display.
window_gone() { [[ -z $(xdotool search --name '^KARVELLON$' 2>/dev/null) ]]; }
