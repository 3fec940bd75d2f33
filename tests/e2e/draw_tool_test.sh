#!/usr/bin/env bash
# karvellon-draw: the JSON line it prints, the PNG it writes and its exit statuses.
set -uo pipefail
bin=${1:?usage: draw_tool_test.sh BIN_DIR}
draw="$bin/karvellon-draw"
source "$(dirname "$0")/check_lib.sh"

# expect_run STATUS WANT ARGS...: the tool exits STATUS and prints exactly WANT.
expect_run() {
  local want_status=$1 want=$2
  shift 2
  local got status
  got=$("$draw" "$@" 2>"$work/stderr")
  status=$?
  [[ $status -eq $want_status ]] || fail "exit $status, want $want_status, for: $* ($(cat "$work/stderr"))"
  [[ "$got" == "$want" ]] || fail "for: $*
  want $want
  got  $got"
}

# expect_line WANT ARGS...: it ran (exit 0) and printed WANT, with nothing on standard error.
expect_line() {
  expect_run 0 "$@"
  [[ ! -s "$work/stderr" ]] || fail "stderr for: ${*:2}: $(cat "$work/stderr")"
}

# expect_failure WANT MESSAGE ARGS...: a run ended in a failure (exit 4), printed WANT, and
# standard error is the one line MESSAGE.
expect_failure() {
  local want=$1 message=$2
  shift 2
  expect_run 4 "$want" "$@"
  [[ "$(cat "$work/stderr")" == "$message" ]] || fail "for: $*
  want message $message
  got          $(cat "$work/stderr")"
}

expect_status() {
  local want=$1
  shift
  "$draw" "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  [[ $status -eq $want ]] || fail "exit $status, want $want, for: $*"
  if [[ $want -eq 2 ]]; then
    # One line: the program's name, what was wrong, at most a pointer to --help.
    [[ $(wc -l <"$work/stderr") -eq 1 ]] || fail "not one line for bad options: $*: $(cat "$work/stderr")"
    grep -q '^karvellon-draw: ' "$work/stderr" || fail "message without the name: $*"
    [[ ! -s "$work/stdout" ]] || fail "a JSON line for bad options: $*"
  fi
}

expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":0,"failure":null}'
expect_line '{"pen":[108,80],"fraction":[128,128],"colour":15,"scale":0,"steps":3,"failure":null}' \
  'BM100,100' 'M+8,-20'
expect_line '{"pen":[104,90],"fraction":[128,128],"colour":9,"scale":2,"steps":5,"failure":null}' \
  'S2C9' 'BM100,100' 'M+8,-20'
expect_line '{"pen":[321,239],"fraction":[53,203],"colour":15,"scale":0,"steps":2,"failure":null}' \
  'TA45R1'
# Strings refer to each other and to themselves through {NAME}.
expect_line '{"pen":[327,240],"fraction":[128,128],"colour":12,"scale":0,"steps":4,"failure":null}' \
  --string 'MOVE=C12R5' 'X{MOVE}R2'
expect_line '{"pen":[335,240],"fraction":[128,128],"colour":15,"scale":0,"steps":7,"failure":null}' \
  --string 'INNER=R5' --string 'OUTER=X{INNER}X{INNER}' 'X{OUTER}X{INNER}'
# A failure ends the runs: the later ones do not run; the message names the argument and the
# character (and the string it arose in).
expect_failure '{"pen":[384,240],"fraction":[128,128],"colour":15,"scale":0,"steps":129,"failure":"Out of stack space"}' \
  "karvellon-draw: MACRO 1 'X{SELF}R999', character 1, in --string SELF, character 8: Out of stack space" \
  --string 'SELF=R1X{SELF}' 'X{SELF}R999' 'R100'
expect_failure '{"pen":[325,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,"failure":"Illegal function call"}' \
  "karvellon-draw: MACRO 1 'R5.5', character 3: Illegal function call" \
  'R5.5' 'R100'
expect_failure '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,"failure":"Type mismatch"}' \
  "karvellon-draw: MACRO 2 'X\x02AB', character 1: Type mismatch" \
  'R0' $'X\x02AB'

# Stroke text after the MACROs: "HI" advances 26 at scale 4, 12 at scale 2; the settings stay.
expect_line '{"pen":[126,100],"fraction":[128,128],"colour":15,"scale":4,"steps":29,"failure":null}' \
  --text HI --position BM100,100 --scale S4
expect_line '{"pen":[112,100],"fraction":[128,128],"colour":9,"scale":2,"steps":31,"failure":null}' \
  'C3' --text HI --position BM100,100 --colour C9 --scale S2
# Empty settings leave what the MACROs set; an empty text still runs the position.
expect_line '{"pen":[74,70],"fraction":[128,128],"colour":5,"scale":4,"steps":15,"failure":null}' \
  'C5S4BM60,70' --text L
expect_line '{"pen":[50,60],"fraction":[128,128],"colour":3,"scale":0,"steps":9,"failure":null}' \
  --text '' --position BM50,60 --colour C3
# "--opt=" is an empty value, not a way to take the next argument as the value.
expect_line '{"pen":[77,88],"fraction":[128,128],"colour":15,"scale":0,"steps":8,"failure":null}' \
  --text= --position=BM77,88
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":1,"failure":null}' \
  --string=E= 'X{E}'
# The angle: a quarter turn runs the line up the screen; empty is an error at the turn.
expect_line '{"pen":[100,86],"fraction":[128,128],"colour":15,"scale":0,"steps":13,"failure":null}' \
  --text L --position BM100,100 --angle ' 90'
expect_failure '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,"failure":"Illegal function call"}' \
  "karvellon-draw: --angle, character 1: Illegal function call" \
  --text HI --position BM100,100 --angle ''
expect_failure '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,"failure":"Subscript out of range"}' \
  "karvellon-draw: --text, character 256: Subscript out of range" \
  --text "$(printf 'H%.0s' {1..256})" --position BM100,100
expect_failure '{"pen":[105,100],"fraction":[128,128],"colour":15,"scale":0,"steps":10,"failure":"Illegal function call"}' \
  "karvellon-draw: --position, character 10, in --string AT, character 6: Illegal function call" \
  --string 'AT=R5.5' --text HI --position 'BM100,100X{AT}'
# Characters the stroke font lacks draw nothing, and standard error names each once.
expect_run 0 '{"pen":[327,240],"fraction":[128,128],"colour":15,"scale":0,"steps":10,"failure":null}' \
  --text 'é€ é{~'
[[ "$(cat "$work/stderr")" == "karvellon-draw: --text: the stroke font has no glyph for 'é', '€', '{', '~' (it has ' ' to 'z'), which draw nothing" ]] ||
  fail "message for characters without glyphs: $(cat "$work/stderr")"
# A failed MACRO ends the runs before the text; a position may call a --string.
expect_failure '{"pen":[325,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,"failure":"Illegal function call"}' \
  "karvellon-draw: MACRO 1 'R5.5', character 3: Illegal function call" \
  'R5.5' --text H --position BM100,100
expect_line '{"pen":[214,200],"fraction":[128,128],"colour":15,"scale":0,"steps":19,"failure":null}' \
  --string 'AT=BM200,200' --text A --position 'X{AT}'

# The PNG: 640 x 480, indexed, 4 bits a pixel.
expect_line '{"pen":[110,100],"fraction":[128,128],"colour":5,"scale":0,"steps":12,"failure":null}' \
  --png "$work/box.png" 'C1BM100,100R20D20L20U20BF5P5,1' 'BM110,100'
if [[ -s "$work/box.png" ]]; then
  [[ $(head -c 8 "$work/box.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
    fail "not a PNG"
  if command -v identify >/dev/null; then
    [[ $(identify -format '%w %h' "$work/box.png") == '640 480' ]] || fail "PNG size"
    [[ $(identify -format '%[pixel:p{110,110}]' "$work/box.png") == 'srgb(170,0,170)' ]] ||
      fail "PNG inside the box is not magenta"
  fi
else
  fail "no PNG written"
fi

# The failure stop's picture is the PNG too: what was drawn before the failure.
rm -f "$work/box.png"
expect_failure '{"pen":[120,100],"fraction":[128,128],"colour":5,"scale":0,"steps":6,"failure":"Illegal function call"}' \
  "karvellon-draw: MACRO 2 'R10Q', character 4: Illegal function call" \
  --png "$work/box.png" 'C5BM100,100R10' 'R10Q'
if command -v identify >/dev/null; then
  [[ $(identify -format '%[pixel:p{115,100}]' "$work/box.png" 2>&1) == 'srgb(170,0,170)' ]] ||
    fail "the PNG of a failed run lacks what was drawn before it"
fi

# A fault while setting up the strings is a failure too: one string more than there are handles.
for ((i = 0; i <= 65536; i++)); do echo "--string=N$i=R1"; done >"$work/many"
mapfile -t many <"$work/many"
expect_failure '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":0,"failure":"Out of memory"}' \
  "karvellon-draw: --string 'N65536=R1': Out of memory" \
  "${many[@]}" 'R1'

# A string that multiplies its work (each calling the next twice, forty deep: 2^41 calls) is
# stopped by the work limit with status 3, the JSON line and the picture so far.
fan_out=()
for ((i = 0; i < 40; i++)); do fan_out+=(--string "S$i=X{S$((i + 1))}X{S$((i + 1))}"); done
fan_out+=(--string 'S40=R1L1')
rm -f "$work/fan.png"
expect_run 3 '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":12307713,"failure":"Work limit reached"}' \
  "${fan_out[@]}" --png "$work/fan.png" 'X{S0}'
grep -q "^karvellon-draw: MACRO 1 'X{S0}', character 1, in --string S[0-9]*, character [0-9]*: stopped at the work limit of 20000000 units of work (--max-work raises it)$" \
  "$work/stderr" || fail "work limit message: $(cat "$work/stderr")"
[[ -s "$work/fan.png" ]] || fail "no PNG at the work limit"
# --max-work moves the limit both ways.
expect_run 3 '{"pen":[321,240],"fraction":[128,128],"colour":15,"scale":0,"steps":634,"failure":"Work limit reached"}' \
  --max-work 1000 "${fan_out[@]}" 'X{S0}'
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":852,"failure":null}' \
  --max-work 30000000 --string 'A=R1L1' --string 'B=X{A}X{A}X{A}X{A}' --string 'C=X{B}X{B}X{B}X{B}' \
  --string 'D=X{C}X{C}X{C}X{C}' 'X{D}X{D}X{D}X{D}'

# --steps N: the first N steps of the runs together, then the end as if the text ended there
# (status 0, no failure); "steps" says how many ran. C4, B, M, R30, then the second run's R9.
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":0,"failure":null}' \
  --steps 0 'C4BM10,10R30' 'R9'
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":4,"scale":0,"steps":2,"failure":null}' \
  --steps 2 'C4BM10,10R30' 'R9'
expect_line '{"pen":[10,10],"fraction":[128,128],"colour":4,"scale":0,"steps":3,"failure":null}' \
  --steps 3 'C4BM10,10R30' 'R9'
expect_line '{"pen":[40,10],"fraction":[128,128],"colour":4,"scale":0,"steps":4,"failure":null}' \
  --steps=4 'C4BM10,10R30' 'R9'
expect_line '{"pen":[49,10],"fraction":[128,128],"colour":4,"scale":0,"steps":5,"failure":null}' \
  --steps 99 'C4BM10,10R30' 'R9'
# Stepping into a called string and on into the text: X, then the string's two moves.
expect_line '{"pen":[325,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,"failure":null}' \
  --steps 2 --string 'A=R5U5' 'X{A}' --text HI --position BM100,100
# A failure past the steps never comes; one within them is reported as without --steps.
expect_line '{"pen":[330,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,"failure":null}' \
  --steps 2 'R5' 'R5.5' 'R100'
expect_failure '{"pen":[330,240],"fraction":[128,128],"colour":15,"scale":0,"steps":3,"failure":"Illegal function call"}' \
  "karvellon-draw: MACRO 2 'R5.5', character 3: Illegal function call" \
  --steps 3 'R5' 'R5.5' 'R100'
# The picture is the one at that step: of a box, its first side only.
rm -f "$work/side.png"
expect_line '{"pen":[120,100],"fraction":[128,128],"colour":1,"scale":0,"steps":4,"failure":null}' \
  --steps 4 --png "$work/side.png" 'C1BM100,100R20D20L20U20'
if command -v identify >/dev/null; then
  [[ $(identify -format '%[pixel:p{110,100}] %[pixel:p{120,110}]' "$work/side.png" 2>&1) == 'srgb(0,0,170) srgb(0,0,0)' ]] ||
    fail "the PNG at step 4 is not the box's first side alone"
fi
# --png-scale: the cropped picture with each pixel an N x N square, the same pixels otherwise.
expect_line '{"pen":[42,25],"fraction":[123,128],"colour":4,"scale":0,"steps":6,"failure":null}' \
  --png "$work/one.png" --crop 64x48+3+5 'BM16,40TA30R30C4P4,15'
expect_line '{"pen":[42,25],"fraction":[123,128],"colour":4,"scale":0,"steps":6,"failure":null}' \
  --png "$work/three.png" --png-scale 3 --crop 64x48+3+5 'BM16,40TA30R30C4P4,15'
if command -v convert >/dev/null; then
  [[ $(identify -format '%w %h' "$work/three.png") == '192 144' ]] || fail "--png-scale 3: size"
  convert "$work/one.png" -scale 300% "$work/one-x3.png"
  [[ $(compare -metric AE "$work/one-x3.png" "$work/three.png" null: 2>&1) == 0 ]] ||
    fail "--png-scale 3 is not the picture with each pixel three times as large"
fi
expect_status 2 --png-scale 2 R1
expect_status 2 --png "$work/five.png" --png-scale 5 R1
# The work limit still applies.
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":100,"failure":null}' \
  --steps 100 --max-work 1000 "${fan_out[@]}" 'X{S0}'
expect_run 3 '{"pen":[321,240],"fraction":[128,128],"colour":15,"scale":0,"steps":634,"failure":"Work limit reached"}' \
  --steps 100000 --max-work 1000 "${fan_out[@]}" 'X{S0}'

# The limit's edge: a run whose work comes to the limit runs, only one that would pass it stops.
# R1 is two units (the command and the end of its string), an empty run one.
expect_line '{"pen":[321,240],"fraction":[128,128],"colour":15,"scale":0,"steps":1,"failure":null}' \
  --max-work 2 R1
expect_run 3 '{"pen":[321,240],"fraction":[128,128],"colour":15,"scale":0,"steps":1,"failure":"Work limit reached"}' \
  --max-work 1 R1
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"steps":0,"failure":null}' \
  --max-work 1 ''
# R15's 16 pixels are two units more.
expect_line '{"pen":[335,240],"fraction":[128,128],"colour":15,"scale":0,"steps":1,"failure":null}' \
  --max-work 4 R15
expect_run 3 '{"pen":[335,240],"fraction":[128,128],"colour":15,"scale":0,"steps":1,"failure":"Work limit reached"}' \
  --max-work 3 R15

# Standard output is checked through to the close.
if [[ -w /dev/full ]]; then
  "$draw" R1 >/dev/full 2>"$work/stderr"
  status=$?
  [[ $status -eq 1 ]] || fail "exit $status with standard output on /dev/full"
  grep -q '^karvellon-draw: standard output: No space left on device$' "$work/stderr" ||
    fail "message for /dev/full: $(cat "$work/stderr")"
fi

expect_status 0 --help
expect_status 2 --no-such-option
expect_status 2 --string 'NOEQUALS' 'R1'
expect_status 2 --string '=R1' 'R1'
expect_status 2 --string 'A=R1' --string 'A=R2' 'R1'
expect_status 2 'X{UNKNOWN}'
expect_status 2 --png
expect_status 2 --position BM1,1 R1
expect_status 2 --text H --position 'X{UNKNOWN}'
expect_status 2 --max-work 0 R1
expect_status 2 --max-work -5 R1
expect_status 2 --max-work many R1
expect_status 2 --max-work= R1
expect_status 2 --png= R1
expect_status 2 --steps -1 R1
expect_status 2 --steps 1.5 R1
expect_status 2 --steps= R1
expect_status 2 --steps 99999999999999999999 R1
# An output that cannot be written is found before anything runs.
expect_status 1 --png "$work/no/such/folder/x.png" R1
[[ ! -s "$work/stdout" ]] || fail "ran although the PNG's folder is missing"
grep -q "^karvellon-draw: $work/no/such/folder/x.png: " "$work/stderr" ||
  fail "message for a missing folder: $(cat "$work/stderr")"

[[ $failures -eq 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "draw tool: all checks passed"
