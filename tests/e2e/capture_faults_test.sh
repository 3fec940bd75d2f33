#!/usr/bin/env bash
# The recorder (and the draw tool, for the faults they share) under faults and bad options: for
# each case its exit status, its one-line message, and what is left on disk (no temporary file,
# older files of the same names as they were, the outputs that could be written written whole).
set -uo pipefail
bin=$(cd "${1:?usage: capture_faults_test.sh BIN_DIR}" && pwd) || exit 1
capture=$bin/karvellon-capture
draw=$bin/karvellon-draw
work=$(mktemp -d)
modules=$(mktemp -d)  # the modules under test, which no reset_old removes
run_pid=
mounted=
cleanup() {
  [[ -n $run_pid ]] && kill -KILL "$run_pid" 2>/dev/null
  [[ -n $mounted ]] && umount "$mounted" 2>/dev/null
  rm -rf "$work" "$modules"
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
  for f in o old.gif old.wav old.jsonl old.png old.mp4 sub/o; do echo "old $f" >"$f"; done
  ln -s o link
  # Links as outputs: a loop of two, and one whose file is still to be made.
  ln -s loop2.png loop.png
  ln -s loop.png loop2.png
  ln -s later.png dangling
}
check_old() {
  local f
  for f in o old.gif old.wav old.jsonl old.png old.mp4 sub/o; do
    [[ "$(cat "$f" 2>/dev/null)" == "old $f" ]] || fail "$1: $f was changed"
  done
  [[ $(readlink loop.png):$(readlink loop2.png):$(readlink dangling) == loop2.png:loop.png:later.png ]] ||
    fail "$1: a link was changed"
}
check_no_temporaries() {
  local left
  left=$(find "${2:-.}" -name '.*.tmp' 2>/dev/null)
  [[ -z $left ]] || fail "$1: temporary files left: $left"
}
is_gif() { file "$1" | grep -q 'GIF image data, version 89a, 640 x 480'; }
is_png() { file "$1" | grep -q 'PNG image data, 640 x 480, 4-bit colormap'; }
last_status() { tail -n 1 "$1" | sed -n 's/.*"event":"exit","status":\([0-9]*\)}$/\1/p'; }

# expect NAME STATUS MESSAGE ARGS...: one run, its status and its whole standard error. A
# MESSAGE of "-" takes any standard error. The recorder runs, or the program in $program.
expect() {
  local name=$1 status=$2 message=$3
  shift 3
  "${program:-$capture}" "$@" >stdout 2>stderr
  local got=$?
  [[ $got -eq $status ]] || fail "$name: status $got, wanted $status ($(head -c 300 stderr))"
  if [[ $message != - ]]; then
    [[ "$(cat stderr)" == "$message" ]] || fail "$name: message '$(cat stderr)', wanted '$message'"
  fi
  [[ ! -s stdout ]] || fail "$name: wrote to standard output"
  rm -f stdout stderr
}

p=karvellon-capture
esc=$'\e'
# name | status | message | arguments. Every refused run leaves everything as it was. Values
# from outside appear in messages with unprintable bytes as \xNN, and cut when long.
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
  "an output twice|2|$p: --wav: given 2 times; give it once (see --help)|--wav old.wav --wav other.wav"
  "video scale without a video|2|$p: --video-scale sets up the video: give --video FILE too (see --help)|--video-scale 1 --gif old.gif"
  "video rate without a video|2|$p: --video-fps sets up the video: give --video FILE too (see --help)|--video-fps 24 --gif old.gif"
  "video rate 23|2|$p: --video-fps must be a whole number from 24 to 60, not '23' (see --help)|--video-fps 23 --gif old.gif"
  "control bytes in a key|2|$p: --key: WHEN is start, board or step:N, got '\\x1b[2J' (see --help)|--key $esc[2J=a"
  "a long moment|2|$p: --shot: marker:N wants a whole number N of at least 1, got 'marker:123456789012345678901234567890123...' (see --help)|--shot marker:1234567890123456789012345678901234567890=old.png"
  "a long unknown key|2|$p: --key: unknown key 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...' (see --help)|--key board=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
  "control bytes in a file name|1|$p: no\\x1b[31mfolder/x.gif: No such file or directory|--gif no$esc[31mfolder/x.gif"
  "a loop of links|1|$p: loop.png: Too many levels of symbolic links|--shot exit=loop.png"
  "a dangling link and its target|2|$p: --shot exit=later.png names the same file as --gif dangling (see --help)|--gif dangling --shot exit=later.png"
)
for row in "${refused[@]}"; do
  IFS='|' read -r name status message args <<<"$row"
  reset_old
  read -ra argv <<<"$args"
  expect "$name" "$status" "$message" "${argv[@]}"
  check_old "$name"
  check_no_temporaries "$name"
  [[ ! -e nofolder ]] || fail "$name: made a folder"
  [[ ! -e later.png ]] || fail "$name: made the dangling link's file"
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

# Outputs that cannot grow: a message and status 1, never a file with a hole in it; the older
# file of that name stays. Once through the size limit, once on a tiny filesystem.
long=(--key step:3000=q)
# The size limit (ulimit -f, in KiB): the write fails as any failed write does, the limit's
# signal ends nothing (the draw tool's picture is crossing lines: several KiB even at 4 bits a
# pixel). name | KiB | program | message | arguments
limited=(
  "trace|64|$capture|$p: old.jsonl: File too large|${long[*]} --trace old.jsonl"
  "MP4 video|64|$capture|$p: old.mp4: File too large|--video old.mp4"
  "draw tool's PNG|1|$draw|karvellon-draw: old.png: File too large|--png old.png C15BM0,0M600,470M10,460M630,5M0,240M639,200M320,0M300,479M5,5M635,475M100,0M540,479"
)
for row in "${limited[@]}"; do
  IFS='|' read -r name kib tool message args <<<"$row"
  reset_old
  read -ra argv <<<"$args"
  (
    ulimit -f "$kib"
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
    exec "$tool" "${argv[@]}" >/dev/null 2>stderr
  )
  status=$?
  [[ $status -eq 1 ]] || fail "size limit, $name: status $status"
  [[ "$(cat stderr)" == "$message" ]] || fail "size limit, $name: '$(cat stderr)'"
  check_old "size limit, $name"
  check_no_temporaries "size limit, $name"
done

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
# as the signal ends it (128 + its number). A shell starts a background job with SIGINT
# ignored, so the signals get their defaults first, as a terminal's Ctrl+C finds them.
for signal in TERM INT; do
  reset_old
  env --default-signal=HUP,INT,TERM "$capture" --key step:99999999=a --max-seconds 1000000 \
    --trace old.jsonl --gif old.gif --wav old.wav --shot board=old.png 2>stderr &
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

# A signal the recorder was started with ignored (nohup, trap '' INT) stays ignored: the run
# goes on to its end and writes everything. The trace goes into a pipe and is far longer than
# the pipe holds, so the recorder is still running when the signal comes: it waits for this
# script to read.
for signal in HUP INT TERM; do
  reset_old
  mkfifo trace.pipe
  (
    trap '' "$signal"
    exec "$capture" "${long[@]}" --trace trace.pipe --wav old.wav --shot exit=old.png 2>stderr
  ) &
  run_pid=$!
  exec 3<trace.pipe  # returns once the recorder has opened the pipe: its signals are set up
  kill -s "$signal" "$run_pid"
  cat <&3 >trace.jsonl
  exec 3<&-
  wait "$run_pid"
  status=$?
  run_pid=
  [[ $status -eq 0 ]] || fail "ignored $signal: status $status ($(cat stderr))"
  [[ $(last_status trace.jsonl) == 0 ]] || fail "ignored $signal: trace ends $(tail -n 1 trace.jsonl)"
  file old.wav | grep -q 'RIFF.*WAVE audio' || fail "ignored $signal: the WAV was not written"
  is_png old.png || fail "ignored $signal: the exit shot was not written"
  check_no_temporaries "ignored $signal"
done

# A signal while the outputs are renamed into place waits until the last is in place: the run
# ends with its own status and every output new, never half of them. strace holds the first
# rename back for a few seconds, and the signal comes as soon as the first output has changed.
if ! command -v strace >/dev/null; then
  fail "strace is missing (run scripts/setup.sh run test)"
elif ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "SKIP (a signal during the renames): this machine allows no tracing"
else
  for signal in TERM INT HUP; do
    reset_old
    # The sanitizer's leak check cannot run under a tracer.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 \
      -e inject=rename,renameat,renameat2:delay_exit=4000000:when=1 \
      env --default-signal=HUP,INT,TERM sh -c 'echo $$ >pid; exec "$@"' sh "$capture" \
      --shot board=old.png --gif old.gif --wav old.wav --video old.mkv --video-scale 1 \
      --trace old.jsonl 2>stderr &
    run_pid=$!
    for ((i = 0; i < 6000; i++)); do
      [[ "$(head -c 3 old.png)" != old ]] && break
      kill -0 "$run_pid" 2>/dev/null || break
      sleep 0.01
    done
    kill -s "$signal" "$(cat pid)"
    # The trace goes in place last: still old, so the signal came within the renames.
    [[ "$(cat old.jsonl)" == "old old.jsonl" ]] ||
      fail "$signal during the renames: the run was over before the signal"
    wait "$run_pid"
    status=$?
    run_pid=
    [[ $status -eq 0 ]] || fail "$signal during the renames: status $status ($(cat stderr))"
    is_png old.png || fail "$signal during the renames: the shot is not new"
    is_gif old.gif || fail "$signal during the renames: the GIF is not new"
    file old.wav | grep -q 'RIFF.*WAVE audio' || fail "$signal during the renames: the WAV is not new"
    file old.mkv | grep -q 'Matroska' || fail "$signal during the renames: the video is not new"
    [[ $(last_status old.jsonl) == 0 ]] || fail "$signal during the renames: trace ends $(tail -n 1 old.jsonl)"
    check_no_temporaries "$signal during the renames"
  done
fi

# Many shots: each shot's file is written when its moment comes and holds no memory until the
# end, so the peak stays flat in the number of shots (it was 64 KiB more for each). The
# sanitizer's quarantine of freed memory is off, so that the peak is what the program holds.
reset_old
mkdir shots
peak() {  # COUNT: the peak resident memory in KiB of a run with COUNT shots at the board
  local n=$1 i args=()
  for ((i = 1; i <= n; i++)); do args+=(--shot "board=shots/$i.png"); done
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 \
    /usr/bin/time -f %M -o peak "$capture" "${args[@]}" 2>stderr ||
    fail "$n shots: status $? ($(cat stderr))"
  [[ $(find shots -name '*.png' | wc -l) -eq $n ]] || fail "$n shots: not $n files"
  is_png "shots/$n.png" || fail "$n shots: the last is no PNG"
  cat peak
}
if [[ ! -x /usr/bin/time ]]; then
  fail "/usr/bin/time is missing (run scripts/setup.sh run test)"
else
  one=$(peak 1)
  many=$(peak 1000)
  ((many - one < 16 * 1024)) || fail "1000 shots: peak $many KiB, one shot $one KiB"
  check_no_temporaries "many shots"
fi

# An MP4 cannot go into a pipe, its index is written last; the message says what can.
reset_old
mkfifo pipe.mp4
exec 3<>pipe.mp4  # a reader, so that the recorder's open does not wait
expect "MP4 into a pipe" 1 \
  "$p: pipe.mp4: an MP4 needs a file it can seek in; .mkv or .webm can go to a pipe" \
  --video pipe.mp4 --gif old.gif
exec 3<&-
check_old "MP4 into a pipe"
check_no_temporaries "MP4 into a pipe"

# A link as an output is written through as by any other writer: a dangling link makes the
# file it names and stays a link (a loop of links is refused, in the table above, and by the
# draw tool too).
reset_old
expect "a dangling link" 0 "" --key board=Ctrl+Break --shot exit=dangling
is_png later.png || fail "a dangling link: its file was not made"
[[ -L dangling ]] || fail "a dangling link: it is no link any more"
reset_old
program=$draw expect "draw: a loop of links" 1 \
  "karvellon-draw: loop.png: Too many levels of symbolic links" --png loop.png R1
check_old "draw: a loop of links"
check_no_temporaries "draw: a loop of links"

# The video module is read as a file before it is loaded, and before any output is opened: a
# module cut short, a file that is no module, and a module of another build are each refused in
# one line with status 1, none of their code runs, the older files stay and nothing is left
# behind. Each runs from a tree of its own, the recorder in bin/ and the module under test in
# lib/karvellon/modules/.
module=$bin/../lib/karvellon/modules/karvellon-video.so
size=$(stat -c %s "$module")
# Code that must never run: it leaves a file when it does. Once without our note, once with the
# note of another build.
cat >"$modules/planted.c" <<'CODE'
#include <stdio.h>
__attribute__((constructor)) static void planted(void) {
  FILE* ran = fopen(RAN, "w");
  if (ran) fclose(ran);
}
#ifdef OTHER_BUILD
__attribute__((section(".note.karvellon.build"), used, aligned(4))) static const struct {
  unsigned owner_size, build_size, type;
  char owner[12], build[8];
} note = {10, 6, 1, "KARVELLON", "0.9.0"};
#endif
CODE
planted=$modules/planted.so
foreign=$modules/foreign.so
ran=$modules/ran
if ! cc -shared -fPIC -DRAN="\"$ran\"" -o "$planted" "$modules/planted.c" ||
  ! cc -shared -fPIC -DRAN="\"$ran\"" -DOTHER_BUILD -o "$foreign" "$modules/planted.c"; then
  fail "cannot build the planted modules (run scripts/setup.sh run)"
fi
# name | how the module under test is made | the message after the module's path
cases=(
  "cut to 1,000 bytes|head -c 1000 $module|damaged: "
  "cut to 30,000 bytes|head -c 30000 $module|damaged: "
  "cut to 60,000 bytes|head -c 60000 $module|damaged: "
  "cut by one byte|head -c $((size - 1)) $module|damaged: "
  "a script|echo echo planted|not a shared object"
  "a library of no note|cat $planted|not a video module of this program"
  "another build's|cat $foreign|a video module of another build (0.9.0), not of this one ("
)
for row in "${cases[@]}"; do
  IFS='|' read -r name make reason <<<"$row"
  reset_old
  rm -f "$ran"
  mkdir -p tree/bin tree/lib/karvellon/modules
  cp "$capture" tree/bin/
  read -ra command <<<"$make"
  "${command[@]}" >tree/lib/karvellon/modules/karvellon-video.so
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    tree/bin/karvellon-capture --trace old.jsonl --gif old.gif --video old.mp4 >/dev/null 2>stderr
  status=$?
  [[ $status -eq 1 ]] || fail "module $name: status $status ($(head -c 300 stderr))"
  want="$p: the video module cannot be loaded: $work/tree/lib/karvellon/modules/karvellon-video.so: $reason"
  [[ $(wc -l <stderr) -eq 1 && "$(cat stderr)" == "$want"* ]] ||
    fail "module $name: '$(cat stderr)', wanted '$want...'"
  [[ ! -e $ran ]] || fail "module $name: its code ran"
  check_old "module $name"
  check_no_temporaries "module $name"
done

# Without /proc the recorder cannot know its own folder: it never looks for the module from the
# current folder (where a module planted at ../lib/karvellon/modules/ would run), only in the
# installed folder this build was made for.
reset_old
rm -f "$ran"
if ! unshare -m true 2>/dev/null; then
  echo "SKIP (no /proc): this machine allows no mount namespace"
else
  mkdir -p planted/lib/karvellon/modules planted/run
  cp "$planted" planted/lib/karvellon/modules/karvellon-video.so
  # The sanitizer's own start-up reads /proc as well; its warnings are not the recorder's.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 unshare -m sh -c \
    'umount -l /proc && cd planted/run && exec "$0" --video v.webm --video-scale 1 --max-seconds 1' \
    "$capture" >/dev/null 2>stderr
  status=$?
  grep -v '^==[0-9]*==' stderr >message
  [[ ! -e $ran ]] || fail "no /proc: the module planted beside the current folder ran"
  if [[ $status -ne 3 ]]; then  # 3: an installed module of this build recorded the second asked
    [[ $status -eq 1 ]] || fail "no /proc: status $status ($(cat message))"
    [[ $(wc -l <message) -eq 1 && "$(cat message)" == "$p: the video module cannot be loaded: /"*"/lib/karvellon/modules/karvellon-video.so: "*" (the program's own folder is unknown without /proc)" ]] ||
      fail "no /proc: '$(cat message)'"
  fi
fi

# Memory that runs out (ulimit -v) says so, with the limit, whatever part of the video ran out:
# the module's libraries, the encoders' start, the encoding. Each run either fits (status 0) or
# fails with status 1 and that message, and leaves the older file alone and nothing behind. The
# sanitizer's shadow memory fits no such limit: a sanitized build is tested through the release
# build make test names, if any. (x264 prints a failed allocation's size itself, on a line of
# its own.)
if [[ ${KARVELLON_SANITIZED:-0} == 1 ]]; then
  plain=${KARVELLON_PACKAGE_BUILD:+$KARVELLON_PACKAGE_BUILD/bin/karvellon-capture}
else
  plain=$capture
fi
if [[ -z $plain || ! -x $plain ]]; then
  echo "SKIP (out of memory): no build without the sanitizer to run under ulimit -v"
else
  ran_out=0
  for kib in 100000 150000 200000 250000 300000 350000; do
    for container in webm mp4; do
      reset_old
      (
        ulimit -v "$kib"
        exec "$plain" --video "old.$container" --key board=Ctrl+Break 2>stderr
      )
      status=$?
      grep -v '^x264 \[error\]: malloc of size [0-9]* failed$' stderr >message
      name="out of memory, $container under $kib KiB"
      [[ $status -eq 0 ]] && continue
      ran_out=$((ran_out + 1))
      [[ $status -eq 1 ]] || fail "$name: status $status ($(head -c 300 stderr))"
      [[ $(wc -l <message) -eq 1 && "$(cat message)" == "$p: "*"out of memory (ulimit -v allows $((kib * 1024 >> 20)) MiB)" ]] ||
        fail "$name: '$(cat message)'"
      check_old "$name"
      [[ $container == mp4 || ! -e old.webm ]] || fail "$name: a video was written"
      check_no_temporaries "$name"
    done
  done
  ((ran_out > 0)) || fail "out of memory: every run fitted in 100 MB"
  # The recorder's own memory, near the least it starts in (below that the system's loader
  # refuses to start it, status 127): status 0 or one line, never an abort.
  for kib in 11000 11500 12000 12500 13000 13500 14000; do
    reset_old
    (
      ulimit -v "$kib"
      exec "$plain" --gif old.gif --trace old.jsonl --key board=Ctrl+Break 2>stderr
    )
    status=$?
    name="out of memory, the recorder under $kib KiB"
    [[ $status -eq 0 || $status -eq 127 ]] && continue
    [[ $status -eq 1 ]] || fail "$name: status $status ($(head -c 300 stderr))"
    [[ "$(cat stderr)" == "$p: out of memory (ulimit -v allows $((kib * 1024 >> 20)) MiB)" ]] ||
      fail "$name: '$(cat stderr)'"
    check_old "$name"
    check_no_temporaries "$name"
  done
fi

# Root replacing another user's file: it stays that user's, with its mode, and is new.
reset_old
if [[ $(id -u) -ne 0 ]] || ! chown 65534:65534 old.png 2>/dev/null; then
  echo "SKIP (another user's file): giving a file to another user needs root"
else
  chmod 640 old.png
  expect "another user's file" 0 "" --key board=Ctrl+Break --shot exit=old.png
  [[ $(stat -c %u:%g:%a old.png) == 65534:65534:640 ]] ||
    fail "another user's file: now $(stat -c %U:%G:%a old.png)"
  is_png old.png || fail "another user's file: not replaced"
fi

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
