#!/usr/bin/env bash
# karvellon-draw: the JSON line it prints, the PNG it writes and its exit statuses.
set -uo pipefail
bin=${1:?usage: draw_tool_test.sh BIN_DIR}
draw="$bin/karvellon-draw"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_line WANT ARGS...: the tool exits 0 and prints exactly WANT.
expect_line() {
  local want=$1
  shift
  local got status
  got=$("$draw" "$@" 2>"$work/stderr")
  status=$?
  [[ $status -eq 0 ]] || fail "exit $status for: $* ($(cat "$work/stderr"))"
  [[ "$got" == "$want" ]] || fail "for: $*
  want $want
  got  $got"
}

expect_status() {
  local want=$1
  shift
  "$draw" "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  [[ $status -eq $want ]] || fail "exit $status, want $want, for: $*"
  [[ $want -ne 2 || -s "$work/stderr" ]] || fail "no message for bad options: $*"
}

expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"failure":null}'
expect_line '{"pen":[108,80],"fraction":[128,128],"colour":15,"scale":0,"failure":null}' \
  'BM100,100' 'M+8,-20'
expect_line '{"pen":[104,90],"fraction":[128,128],"colour":9,"scale":2,"failure":null}' \
  'S2C9' 'BM100,100' 'M+8,-20'
expect_line '{"pen":[321,239],"fraction":[53,203],"colour":15,"scale":0,"failure":null}' \
  'TA45R1'
# Strings refer to each other and to themselves through {NAME}.
expect_line '{"pen":[327,240],"fraction":[128,128],"colour":12,"scale":0,"failure":null}' \
  --string 'MOVE=C12R5' 'X{MOVE}R2'
expect_line '{"pen":[335,240],"fraction":[128,128],"colour":15,"scale":0,"failure":null}' \
  --string 'INNER=R5' --string 'OUTER=X{INNER}X{INNER}' 'X{OUTER}X{INNER}'
# A failure ends the runs: the later ones do not run, and it still exits 0.
expect_line '{"pen":[384,240],"fraction":[128,128],"colour":15,"scale":0,"failure":"Out of stack space"}' \
  --string 'SELF=R1X{SELF}' 'X{SELF}R999' 'R100'
expect_line '{"pen":[325,240],"fraction":[128,128],"colour":15,"scale":0,"failure":"Illegal function call"}' \
  'R5.5' 'R100'
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"failure":"Type mismatch"}' \
  $'X\x02AB'

# Stroke text after the MACROs: "HI" advances 26 at scale 4, 12 at scale 2; the settings stay.
expect_line '{"pen":[126,100],"fraction":[128,128],"colour":15,"scale":4,"failure":null}' \
  --text HI --position BM100,100 --scale S4
expect_line '{"pen":[112,100],"fraction":[128,128],"colour":9,"scale":2,"failure":null}' \
  'C3' --text HI --position BM100,100 --colour C9 --scale S2
# Empty settings leave what the MACROs set; an empty text still runs the position.
expect_line '{"pen":[74,70],"fraction":[128,128],"colour":5,"scale":4,"failure":null}' \
  'C5S4BM60,70' --text L
expect_line '{"pen":[50,60],"fraction":[128,128],"colour":3,"scale":0,"failure":null}' \
  --text '' --position BM50,60 --colour C3
# The angle: a quarter turn runs the line up the screen; empty is an error at the turn.
expect_line '{"pen":[100,86],"fraction":[128,128],"colour":15,"scale":0,"failure":null}' \
  --text L --position BM100,100 --angle ' 90'
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"failure":"Illegal function call"}' \
  --text HI --position BM100,100 --angle ''
expect_line '{"pen":[320,240],"fraction":[128,128],"colour":15,"scale":0,"failure":"Subscript out of range"}' \
  --text "$(printf 'H%.0s' {1..256})" --position BM100,100
# A failed MACRO ends the runs before the text; a position may call a --string.
expect_line '{"pen":[325,240],"fraction":[128,128],"colour":15,"scale":0,"failure":"Illegal function call"}' \
  'R5.5' --text H --position BM100,100
expect_line '{"pen":[214,200],"fraction":[128,128],"colour":15,"scale":0,"failure":null}' \
  --string 'AT=BM200,200' --text A --position 'X{AT}'

# The PNG: 640 x 480, 8-bit indexed.
expect_line '{"pen":[110,100],"fraction":[128,128],"colour":5,"scale":0,"failure":null}' \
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

expect_status 0 --help
expect_status 2 --no-such-option
expect_status 2 --string 'NOEQUALS' 'R1'
expect_status 2 --string '=R1' 'R1'
expect_status 2 --string 'A=R1' --string 'A=R2' 'R1'
expect_status 2 'X{UNKNOWN}'
expect_status 2 --png
expect_status 2 --position BM1,1 R1
expect_status 2 --text H --position 'X{UNKNOWN}'

[[ $failures -eq 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "draw tool: all checks passed"
