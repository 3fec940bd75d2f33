#!/usr/bin/env bash
# The recorder under faults and bad options: for each case its exit status, its one-line
# message, and what is left on disk (no temporary file, older files of the same names as they
# were, the outputs that could be written written whole).
set -uo pipefail
bin=$(cd "${1:?usage: capture_faults_test.sh BIN_DIR}" && pwd) || exit 1
capture=$bin/karvellon-capture
work=$(mktemp -d)
run_pid=
mounted=
cleanup() {
  [[ -n $run_pid ]] && kill -KILL "$run_pid" 2>/dev/null
  [[ -n $mounted ]] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Older files that no failed or refused run may touch.
reset_old() {
  rm -rf -- ./* ./.[!.]* 2>/dev/null
  mkdir sub
  for f in o old.gif old.wav old.jsonl old.png sub/o; do echo "old $f" >"$f"; done
  ln -s o link
}
check_old() {
  local f
  for f in o old.gif old.wav old.jsonl old.png sub/o; do
    [[ "$(cat "$f" 2>/dev/null)" == "old $f" ]] || fail "$1: $f was changed"
  done
}
check_no_temporaries() {
  local left
  left=$(find "${2:-.}" -name '.*.tmp' 2>/dev/null)
  [[ -z $left ]] || fail "$1: temporary files left: $left"
}
is_gif() { file "$1" | grep -q 'GIF image data, version 89a, 640 x 480'; }
is_png() { file "$1" | grep -q 'PNG image data, 640 x 480, 8-bit colormap'; }
last_status() { tail -n 1 "$1" | sed -n 's/.*"event":"exit","status":\([0-9]*\)}$/\1/p'; }

# expect NAME STATUS MESSAGE ARGS...: one run, its status and its whole standard error. A
# MESSAGE of "-" takes any standard error.
expect() {
  local name=$1 status=$2 message=$3
  shift 3
  "$capture" "$@" >stdout 2>stderr
  local got=$?
  [[ $got -eq $status ]] || fail "$name: status $got, wanted $status ($(head -c 300 stderr))"
  if [[ $message != - ]]; then
    [[ "$(cat stderr)" == "$message" ]] || fail "$name: message '$(cat stderr)', wanted '$message'"
  fi
  [[ ! -s stdout ]] || fail "$name: wrote to standard output"
  rm -f stdout stderr
}

p=karvellon-capture
# name | status | message | arguments. Every refused run leaves everything as it was.
refused=(
  "missing folder|1|$p: nofolder/x.gif: No such file or directory|--gif nofolder/x.gif"
  "folder as the path|1|$p: sub: Is a directory|--trace sub"
  "folder as the shot|1|$p: sub/: Is a directory|--shot exit=sub/"
  "a file as the folder|1|$p: o/x.wav: Not a directory|--wav o/x.wav"
  "same file|2|$p: --trace o names the same file as --gif o (see --help)|--gif o --trace o"
  "same after ./|2|$p: --trace ./o names the same file as --gif o (see --help)|--gif o --trace ./o"
  "same after ..|2|$p: --shot exit=sub/../o names the same file as --wav o (see --help)|--wav o --shot exit=sub/../o"
  "same by a link|2|$p: --trace link names the same file as --gif o (see --help)|--gif o --trace link"
  "two shots, one file|2|$p: --shot exit=old.png names the same file as --shot board=old.png (see --help)|--shot board=old.png --shot exit=old.png"
  "empty file name|2|$p: --gif wants a file name (see --help)|--gif= --trace old.jsonl"
  "nan seconds|2|$p: --max-seconds must be a positive number of seconds, not 'nan' (see --help)|--max-seconds nan --gif old.gif"
  "infinite seconds|2|$p: --max-seconds must be a positive number of seconds, not 'inf' (see --help)|--max-seconds inf --gif old.gif"
  "huge seconds|2|$p: --max-seconds must be a positive number of seconds, not '1e309' (see --help)|--max-seconds 1e309 --gif old.gif"
  "no seconds|2|$p: --max-seconds wants a value (see --help)|--gif old.gif --max-seconds"
  "step 0|2|$p: --key: step:N wants a whole number N of at least 1, got 'step:0' (see --help)|--key step:0=a --gif old.gif"
  "marker 0|2|$p: --shot: marker:N wants a whole number N of at least 1, got 'marker:0' (see --help)|--shot marker:0=old.png"
  "unknown option|2|$p: unknown option '--gift' (see --help)|--gift old.gif"
  "nothing to write|2|$p: nothing to write: give --shot, --gif, --wav, --trace or --video (see --help)|--key board=a --max-seconds 5"
  "video scale 5|2|$p: --video-scale must be a whole number from 1 to 4, not '5' (see --help)|--video-scale 5 --gif old.gif"
  "video rate 24|2|$p: --video-fps must be a whole number from 25 to 60, not '24' (see --help)|--video-fps 24 --gif old.gif"
)
for row in "${refused[@]}"; do
  IFS='|' read -r name status message args <<<"$row"
  reset_old
  read -ra argv <<<"$args"
  expect "$name" "$status" "$message" "${argv[@]}"
  check_old "$name"
  check_no_temporaries "$name"
  [[ ! -e nofolder ]] || fail "$name: made a folder"
done

# /dev/full: the failed output is reported, the others are still written whole.
reset_old
expect "/dev/full" 1 "$p: /dev/full: No space left on device" --trace /dev/full --gif old.gif
is_gif old.gif || fail "/dev/full: the GIF beside the failed trace was not written"
check_no_temporaries "/dev/full"

# Moments that never came: an error naming the moment; the rest written, the trace telling 1.
never=(
  "step:9999999|--key step:3=a --shot step:9999999=never.png"
  "marker:30|--key step:3=a --shot marker:30=never.png"
  "closing|--key board=Ctrl+Break --shot closing=never.png"
)
for row in "${never[@]}"; do
  IFS='|' read -r moment args <<<"$row"
  reset_old
  read -ra argv <<<"$args"
  expect "never $moment" 1 "$p: never.png: not written, the moment $moment never came" \
    "${argv[@]}" --shot exit=old.png --trace old.jsonl --gif old.gif
  [[ ! -e never.png ]] || fail "never $moment: never.png exists"
  is_png old.png || fail "never $moment: the exit shot was not written"
  is_gif old.gif || fail "never $moment: the GIF was not written"
  [[ $(last_status old.jsonl) == 1 ]] || fail "never $moment: trace ends $(tail -n 1 old.jsonl)"
  check_no_temporaries "never $moment"
done

# Runs that end before the screen opened still give a valid GIF, and keep their own status.
reset_old
expect "break at start" 0 - --key start=Ctrl+Break --gif early.gif --trace early.jsonl
is_gif early.gif || fail "break at start: $(file early.gif)"
[[ $(last_status early.jsonl) == 0 ]] || fail "break at start: trace ends $(tail -n 1 early.jsonl)"
expect "limit at once" 3 "$p: gave up after 0.001 s of virtual time" \
  --max-seconds 0.001 --gif cut.gif --trace cut.jsonl
is_gif cut.gif || fail "limit at once: $(file cut.gif)"
[[ $(last_status cut.jsonl) == 3 ]] || fail "limit at once: trace ends $(tail -n 1 cut.jsonl)"

# A trace that cannot grow: a message and status 1, never a trace with a hole in it; the older
# trace of that name stays. Once through the size limit, once on a tiny filesystem.
long=(--key step:3000=q)
reset_old
(
  ulimit -f 64
  trap '' XFSZ
  exec "$capture" "${long[@]}" --trace old.jsonl 2>stderr
)
status=$?
[[ $status -eq 1 ]] || fail "size limit: status $status"
[[ "$(cat stderr)" == "$p: old.jsonl: File too large" ]] || fail "size limit: '$(cat stderr)'"
check_old "size limit"
check_no_temporaries "size limit"

reset_old
mkdir small
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP (tiny filesystem): mounting one needs root"
elif ! mount -t tmpfs -o size=64k tmpfs small 2>/dev/null; then
  echo "SKIP (tiny filesystem): this machine allows no tmpfs mount here"
else
  mounted=$work/small
  echo "old small" >small/t.jsonl
  expect "full disk" 1 "$p: small/t.jsonl: No space left on device" "${long[@]}" \
    --trace small/t.jsonl --gif old.gif
  [[ "$(cat small/t.jsonl)" == "old small" ]] || fail "full disk: the older trace was changed"
  is_gif old.gif || fail "full disk: the GIF on the other disk was not written"
  check_no_temporaries "full disk" small
  umount small && mounted=
fi

# A signal mid-run removes the temporary files and leaves the older files; the process ends
# as the signal ends it (128 + its number).
for signal in TERM INT; do
  reset_old
  "$capture" --key step:99999999=a --max-seconds 1000000 --trace old.jsonl --gif old.gif \
    --wav old.wav --shot board=old.png 2>stderr &
  run_pid=$!
  # The board shot waits under its temporary name: the run is well under way.
  for ((i = 0; i < 6000; i++)); do
    compgen -G '.old.png.*.tmp' >/dev/null && break
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.01
  done
  compgen -G '.old.png.*.tmp' >/dev/null || fail "$signal: the board shot never came"
  kill -s "$signal" "$run_pid"
  wait "$run_pid"
  status=$?
  run_pid=
  want=$((128 + $(kill -l "$signal")))
  [[ $status -eq $want ]] || fail "$signal: status $status, wanted $want ($(cat stderr))"
  check_old "$signal"
  check_no_temporaries "$signal"
done

# A trace written into a pipe whose reader goes: the recorder ends as SIGPIPE ends it, and the
# files it had not finished are removed.
reset_old
"$capture" --key step:3000=q --trace /dev/stdout --gif old.gif 2>stderr | head -c 10 >/dev/null
status=${PIPESTATUS[0]}
[[ $status -eq 141 ]] || fail "closed pipe: status $status ($(cat stderr))"
check_old "closed pipe"
check_no_temporaries "closed pipe"

[[ $failures -eq 0 ]] || exit 1
echo "capture faults: ok"
