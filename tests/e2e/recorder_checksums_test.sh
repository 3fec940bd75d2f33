#!/usr/bin/env bash
# The recorder's outputs, byte for byte: every kind of shot moment, the GIF, the WAV and the
# trace of a default show, a Ctrl+Break run and a run of 3000 tour steps, against the SHA-256
# sums in recorder_checksums.sha256. Speed work must leave every one of them unchanged.
# What each shot and GIF shows (e2e-decode-pixels: the palette and the pixels, and each GIF
# frame's delay and whole screen) is pinned apart, in recorder_checksums.pixels.sha256: a change
# of an encoder re-pins the bytes and must leave those sums as they are.
# A deliberate change of the show re-pins them with: recorder_checksums_test.sh BIN_DIR --update
set -uo pipefail
bin=$(cd "${1:?usage: recorder_checksums_test.sh BIN_DIR [--update]}" && pwd) || exit 1
fixture="$(cd "$(dirname "$0")" && pwd)/recorder_checksums.sha256"
pixels_fixture="${fixture%.sha256}.pixels.sha256"
decode="$bin/e2e-decode-pixels"
[[ -x $decode ]] || { echo "recorder checksums: no $decode" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# record NAME ARGS...: one recorder run, its outputs named NAME-*; it must exit 0.
record() {
  local name=$1
  shift
  "$bin/karvellon-capture" --gif "$name.gif" --wav "$name.wav" --trace "$name.jsonl" "$@" \
    2>"$name.stderr"
  local status=$?
  [[ $status -eq 0 ]] || fail "$name: exit $status ($(head -c 400 "$name.stderr"))"
  rm -f "$name.stderr"
}

# Shots at each case of the marker's placement (steps 1, 7, 13, 19, 20 and their ends).
show_shots=(--shot board=show-board.png --shot closing=show-closing.png --shot exit=show-exit.png)
for n in 1 6 7 12 13 18 19 20 24; do
  show_shots+=(--shot "marker:$n=show-marker-$n.png" --shot "step:$n=show-step-$n.png")
done
record show "${show_shots[@]}"
record break --key step:3=Ctrl+Break --shot board=break-board.png \
  --shot marker:3=break-marker-3.png --shot step:3=break-step-3.png --shot exit=break-exit.png
record long --key step:3000=q --shot step:1000=long-step-1000.png \
  --shot marker:3000=long-marker-3000.png --shot step:3000=long-step-3000.png \
  --shot closing=long-closing.png --shot exit=long-exit.png

# The same show without the animation: recording a GIF must change nothing else.
plain_shots=()
for ((i = 0; i < ${#show_shots[@]}; i += 2)); do
  plain_shots+=(--shot "${show_shots[i + 1]/=show-/=plain-}")
done
mkdir plain
(cd plain && "$bin/karvellon-capture" --wav plain.wav --trace plain.jsonl "${plain_shots[@]}") \
  || fail "plain: exit $?"
for made in plain/*; do
  name=$(basename "$made")
  cmp -s "$made" "show-${name#plain-}" 2>/dev/null || cmp -s "$made" "show.${name#plain.}" \
    || fail "$name differs from the show recorded with a GIF"
done
[[ $(ls plain | wc -l) -eq $((${#show_shots[@]} / 2 + 2)) ]] || fail "plain run: $(ls plain)"
rm -rf plain

# shown_sums: a line "SUM  NAME" for what each picture made shows.
shown_sums() {
  local name sum
  for name in *.png *.gif; do
    sum=$("$decode" "$name" | sha256sum | awk '{print $1}') || { fail "$name: cannot decode"; continue; }
    echo "$sum  $name"
  done
}

if [[ "${2:-}" == --update ]]; then
  [[ $failures -eq 0 ]] || exit 1
  sha256sum -- * >"$fixture"
  shown_sums >"$pixels_fixture"
  [[ $failures -eq 0 ]] || exit 1
  echo "recorder checksums: wrote $(wc -l <"$fixture") sums to $fixture and" \
    "$(wc -l <"$pixels_fixture") to $pixels_fixture"
  exit 0
fi

# What every picture shows, as pinned.
shown=$(shown_sums)
if [[ "$shown" != "$(cat "$pixels_fixture")" ]]; then
  fail "what the pictures show differs from what is pinned:
$(diff "$pixels_fixture" <(echo "$shown"))"
fi

# Every file made is pinned and every pinned file is made.
made=$(ls -1 | sort)
pinned=$(awk '{print $2}' "$fixture" | sort)
[[ "$made" == "$pinned" ]] || fail "files made and files pinned differ:
$(diff <(echo "$pinned") <(echo "$made"))"
while read -r sum name; do
  [[ -f "$name" ]] || continue
  got=$(sha256sum -- "$name" | awk '{print $1}')
  [[ "$got" == "$sum" ]] || fail "$name: sha256 $got, pinned $sum"
done <"$fixture"

[[ $failures -eq 0 ]] || exit 1
echo "recorder checksums: ok"
