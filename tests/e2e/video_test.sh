#!/usr/bin/env bash
# The recorder's --video as ffprobe sees the files: streams, codecs, size, frame rate, pixel
# format, duration against the trace, the MP4's index at the front; bad video options; the
# progress line on a terminal only; a failed video leaves no file; a missing video module.
bin=${1:?usage: video_test.sh BIN_DIR}
source "$(dirname "$0")/check_lib.sh"
need ffprobe script
export ASAN_OPTIONS=detect_leaks=0
capture=$(cd "$bin" && pwd)/karvellon-capture

probe() {  # FILE ENTRIES: one value a line, streams in order
  ffprobe -v error -show_entries "$2" -of default=noprint_wrappers=1:nokey=1 "$1"
}

# A colon in the name is no protocol: the MP4 is read back from this very file to move its index.
cd "$work" || exit 1
"$capture" --video "a:show.mp4" --trace "$work/t.jsonl" || fail "mp4 run: status $?"
mv "a:show.mp4" show.mp4
last=$(tail -n 1 "$work/t.jsonl" | sed 's/^{"t":\([0-9]*\),.*/\1/')
for container in mp4 webm; do
  file=$work/show.$container
  [[ $container == mp4 ]] || "$capture" --video "$file" || fail "$container run: status $?"
  case $container in
    mp4) want="h264 aac" format=mov ;;
    webm) want="vp9 opus" format=matroska ;;
  esac
  codecs=$(probe "$file" stream=codec_name | tr '\n' ' ')
  [[ $codecs == "$want " ]] || fail "$container: streams '$codecs', want '$want'"
  [[ $(probe "$file" format=format_name) == $format* ]] || fail "$container: format $(probe "$file" format=format_name)"
  video=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,pix_fmt,r_frame_rate,avg_frame_rate \
    -of default=noprint_wrappers=1 "$file" | sort | tr '\n' ' ')
  [[ $video == "avg_frame_rate=30/1 height=960 pix_fmt=yuv420p r_frame_rate=30/1 width=1280 " ]] ||
    fail "$container: video stream $video"
  [[ $(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels \
    -of default=noprint_wrappers=1:nokey=1 "$file" | tr '\n' ' ') == "48000 1 " ]] ||
    fail "$container: sound stream not 48,000 Hz mono"
  # As long as the run: within one frame (33,333 us) of the trace's last event.
  duration=$(probe "$file" format=duration)
  awk -v d="$duration" -v t="$last" 'BEGIN { e = d * 1e6 - t; exit !(e < 33334 && e > -33334) }' ||
    fail "$container: lasts $duration s, the run ${last} us"
done

# Faststart: the index (moov) comes before the pictures and sounds (mdat), and no temporary
# file is left beside it.
[[ -z $(ls -A "$work" | grep '\.tmp$') ]] || fail "temporary files left: $(ls -A "$work")"
order=$(ffprobe -v trace "$work/show.mp4" 2>&1 | grep -o "type:'\(moov\|mdat\)'" | head -n 2 | tr '\n' ' ')
[[ $order == "type:'moov' type:'mdat' " ]] || fail "mp4 atoms in order: $order"

# Bad options: one line, status 2, nothing written.
for args in "--video $work/show.avi" "--video $work/show" "--video $work/s.mp4 --video-scale 5" \
  "--video $work/s.mp4 --video-scale 0" "--video $work/s.mp4 --video-fps 23" \
  "--video $work/s.mp4 --video-fps 61"; do
  # shellcheck disable=SC2086
  message=$("$capture" $args 2>&1)
  status=$?
  [[ $status -eq 2 ]] || fail "$args: status $status"
  [[ $(wc -l <<<"$message") -eq 1 ]] || fail "$args: message of more than one line: $message"
done
[[ ! -e $work/s.mp4 && ! -e $work/show.avi ]] || fail "a bad option left a file"

# A folder that cannot take the video: status 1, and neither the file nor a temporary beside it.
mkdir "$work/ro" && chmod a-w "$work/ro"
if [[ ! -w $work/ro ]]; then
  "$capture" --video "$work/ro/v.webm" 2>/dev/null
  [[ $? -eq 1 ]] || fail "unwritable folder: status not 1"
  [[ -z $(ls -A "$work/ro") ]] || fail "unwritable folder holds $(ls -A "$work/ro")"
fi

# The progress line: on a terminal it tells the virtual time and the share of --max-seconds,
# and is taken off again; otherwise standard error stays empty.
seen=$(script -qec "$capture --video $work/p.mkv --video-scale 1 --max-seconds 100" /dev/null)
grep -q 'karvellon-capture: [0-9.]* s of virtual time recorded, [0-9]* % of --max-seconds' <<<"$seen" ||
  fail "no progress line on a terminal: $seen"
[[ $seen == *$'\r\e[K' || $seen == *$'\r\e[K\r' || $seen == *$'\r\e[K\r\n' ]] || fail "the progress line is left on the terminal"
quiet=$("$capture" --video "$work/p.mkv" --video-scale 1 2>&1 >/dev/null)
[[ -z $quiet ]] || fail "not a terminal, yet standard error says: $quiet"

# A recorder without its video module beside it: one line that names the module, status 1, no
# file; without --video it runs as ever.
mkdir -p "$work/alone/bin"
cp "$capture" "$work/alone/bin/"
message=$("$work/alone/bin/karvellon-capture" --video "$work/alone/v.mp4" 2>&1)
status=$?
[[ $status -eq 1 ]] || fail "no video module: status $status"
[[ $(wc -l <<<"$message") -eq 1 && $message == "karvellon-capture: the video module cannot be loaded: $work/alone/lib/karvellon/modules/karvellon-video.so: "* ]] ||
  fail "no video module: $message"
[[ -z $(ls -A "$work/alone" | grep -v '^bin$') ]] || fail "no video module, yet $(ls -A "$work/alone")"
"$work/alone/bin/karvellon-capture" --shot "board=$work/alone/b.png" || fail "no video module, no --video: status $?"

# A signal mid-video removes its temporary file and leaves an older video of that name alone.
# (A shell starts a background job with SIGINT ignored, which the recorder would keep.)
echo "older" >"$work/old.webm"
env --default-signal=INT "$capture" --key step:99999999=a --max-seconds 1000000 \
  --video "$work/old.webm" --video-scale 1 2>/dev/null &
pid=$!
for ((i = 0; i < 6000; i++)); do
  [[ -n $(find "$work" -name '.old.webm.*.tmp' -size +8k) ]] && break  # encoding is under way
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
kill -INT "$pid"
wait "$pid"
status=$?
[[ $status -eq 130 ]] || fail "SIGINT mid-video: status $status"
[[ $(cat "$work/old.webm") == older ]] || fail "SIGINT mid-video: the older video was changed"
[[ -z $(find "$work" -name '.old.webm.*.tmp') ]] || fail "SIGINT mid-video: its temporary file is left"

verdict
