#!/usr/bin/env bash
# Without a display the window program names the recorder so that the command works as given:
# by name when the PATH finds the one beside it (installed), else by its full path (built).
bin=${1:?usage: window_hint_test.sh BIN_DIR}
source "$(dirname "$0")/check_lib.sh"
[[ -x $bin/karvellon ]] || { echo "SKIP: no window program built in $bin"; exit 77; }
bin=$(cd "$bin" && pwd)
export ASAN_OPTIONS=detect_leaks=0

# hint PATH: the recorder command the message gives, run from another folder with that PATH.
hint() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PATH="$1" \
    "$bin/karvellon" --mute 2>&1 >/dev/null) |
    sed -n 's/.*to record the show without a display: \(.*\) --gif show\.gif$/\1/p'
}

built=$(hint /usr/bin:/bin)
[[ $built == "$bin/karvellon-capture" ]] || fail "off the PATH it names '$built', not $bin/karvellon-capture"
installed=$(hint "$bin:/usr/bin:/bin")
[[ $installed == karvellon-capture ]] || fail "on the PATH it names '$installed', not karvellon-capture"
# Another recorder first on the PATH is not the one beside the program: the full path again.
mkdir -p "$work/other"
ln -s /bin/true "$work/other/karvellon-capture"
shadowed=$(hint "$work/other:$bin:/usr/bin:/bin")
[[ $shadowed == "$bin/karvellon-capture" ]] || fail "with another recorder first it names '$shadowed'"
"$built" --version >/dev/null || fail "'$built --version', as given, does not run"
verdict
