#!/usr/bin/env bash
# Draws the web pages' pictures with the programs' own code:
#   scripts/web-pictures.sh BIN_DIR OUT_DIR
# board.png (the board as the show draws it, the pages' preview picture) by karvellon-capture,
# and the web app's icons (the marker on a light plate at 192 and 512 pixels, and a maskable
# one on a light square, so that they show on dark launchers too) by karvellon-icon. `make docs` writes them into src/platform/web/page/; a test holds the
# committed ones to what the programs draw now.
set -euo pipefail
usage="usage: web-pictures.sh BIN_DIR OUT_DIR"
bin=${1:?$usage}
out=${2:?$usage}
mkdir -p "$out"
"$bin/karvellon-capture" --shot "board=$out/board.png" --max-seconds 30
"$bin/karvellon-icon" 192 "$out/icon-192.png" --plate
"$bin/karvellon-icon" 512 "$out/icon-512.png" --plate
"$bin/karvellon-icon" 512 "$out/icon-maskable-512.png" --maskable
