#!/usr/bin/env bash
# Draws the pictures of the documents with karvellon-draw:
#   docs/pictures.sh BIN_DIR OUT_DIR [RESULTS_DIR]
# `make docs` writes them into docs/pictures/; a test holds the committed ones to what the tool
# draws now. With RESULTS_DIR, each picture's arguments (NAME.args, one a line), JSON line
# (NAME.json) and, for a failing run, message (NAME.err) go there, for the test to find in the
# documents.
set -euo pipefail
usage="usage: pictures.sh BIN_DIR OUT_DIR [RESULTS_DIR]"
draw=${1:?$usage}/karvellon-draw
out=${2:?$usage}
results=${3:-$(mktemp -d)}
[[ -n ${3:-} ]] || trap 'rm -rf "$results"' EXIT
mkdir -p "$out" "$results"

# Each screen pixel as zoom x zoom pixels of the picture, so that one-pixel strokes read on
# today's screens; the wide pictures of the font take less.
zoom=3

# picture NAME WxH+X+Y ARGS...: that part of the screen after `karvellon-draw ARGS`.
picture() {
  local name=$1 area=$2
  shift 2
  printf '%s\n' "$@" >"$results/$name.args"
  "$draw" --png "$out/$name.png" --png-scale "$zoom" --crop "$area" "$@" >"$results/$name.json"
}

# failing NAME WxH+X+Y ARGS...: the same for a run that ends in a failure (exit status 4); its
# message goes to NAME.err.
failing() {
  local name=$1 area=$2 status=0
  shift 2
  printf '%s\n' "$@" >"$results/$name.args"
  "$draw" --png "$out/$name.png" --png-scale "$zoom" --crop "$area" "$@" >"$results/$name.json" 2>"$results/$name.err" ||
    status=$?
  ((status == 4)) || { echo "pictures: $name: exit status $status, not 4" >&2; exit 1; }
}

# The macro language, a command each.
picture macro-u 64x48+0+0 'BM32,40U30'
picture macro-d 64x48+0+0 'BM32,8D30'
picture macro-l 64x48+0+0 'BM50,24L36'
picture macro-r 64x48+0+0 'BM14,24R36'
picture macro-e 64x48+0+0 'BM18,36E24'
picture macro-f 64x48+0+0 'BM18,12F24'
picture macro-g 64x48+0+0 'BM46,12G24'
picture macro-h 64x48+0+0 'BM46,36H24'
picture macro-m-absolute 64x48+0+0 'BM8,8M56,40'
picture macro-m-relative 64x48+0+0 'BM8,40M+24,-32M+24,+32'
picture macro-b 64x48+0+0 'BM8,24R8BR8R8BR8R8BR8R8'
picture macro-n 64x48+0+0 'BM32,24NU16NE12NR16NF12ND16NG12NL16NH12'
picture macro-c 64x48+0+0 'BM8,12C12R48BM8,24C10R48BM8,36C9R48'
picture macro-s 64x48+0+0 'BM6,40S4U8R8D8L8BM22,40S8U8R8D8L8'
picture macro-a 64x48+0+0 'BM32,24A0R14U6BM32,24A1R14U6BM32,24A2R14U6BM32,24A3R14U6'
picture macro-ta 64x48+0+0 'BM8,40TA0NR40TA30NR40TA60NR40TA90NR40'
picture macro-p 64x48+0+0 'BM8,8R48D32L48U32BM32,24P9,15'
picture macro-x 64x48+0+0 --string 'STAR=NU8NE6NR8NF6ND8NG6NL8NH6' 'BM16,24X{STAR}BM48,24X{STAR}'
zoom=4
picture macro-marker 32x16+0+0 'BM3,14' \
  'C8U10E2R21F2D10L25BE3NR5U5R5ND5BR10ND2R5D2NL5BD2L5D2R5U2BU5NR2L23BE2BR3P8,8BR10BD5P1,8'

# The stroke font: the glyph chart, a row of 16 codes each, with a space between glyphs.
zoom=2
row=0
for text in '! " # $ % & '"'"' ( ) * + , - . /' '0 1 2 3 4 5 6 7 8 9 : ; < = > ?' \
  '@ A B C D E F G H I J K L M N O' 'P Q R S T U V W X Y Z [ \ ] ^ _' \
  '` a b c d e f g h i j k l m n o' 'p q r s t u v w x y z'; do
  row=$((row + 1))
  picture "font-row$row" 512x48+0+0 --text "$text" --position BM8,36 --colour C15 --scale S6
done
for scale in 2 4 6; do
  picture "font-s$scale" 280x40+0+0 --text 'Karvellon 42' --position BM4,34 --colour C15 \
    --scale "S$scale"
done
picture font-sample 240x48+0+0 --text 'NO WAY' --position BM8,40 --colour C9 --scale S6

# The draw tool's examples.
zoom=3
picture draw-box 160x120+80+80 --string 'BOX=R20D20L20U20' 'C1BM100,100' 'X{BOX}' 'BF5P5,1'
picture draw-turn 64x48+0+0 'BM16,40TA30R30'
failing draw-failure 64x48+0+0 'BM8,24R20' 'U10Q' 'R20'
picture draw-steps 160x120+80+80 --steps 6 --string 'BOX=R20D20L20U20' 'C1BM100,100' 'X{BOX}' \
  'BF5P5,1'
