#!/usr/bin/env bash
# Draws the clipboard pane's tool bar images (resources/Vemo/ClipboardTools.bmp) with ImageMagick:
# four 16 x 16 images side by side on light grey (192,192,192), the tool bars' transparent colour:
# copy, paste, delete and delete all. The bitmap is kept in the repository; run this only to draw
# it again.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/resources/Vemo/ClipboardTools.bmp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bg='rgb(192,192,192)'
page='-fill white -stroke rgb(70,90,120) -strokewidth 1'
lines='-stroke rgb(120,140,170) -strokewidth 1'
# Copy: two pages, one over the other.
convert +antialias -size 16x16 "xc:$bg" $page -draw 'rectangle 1,1 9,11' -draw 'rectangle 6,4 14,14' \
  $lines -draw 'line 8,7 12,7' -draw 'line 8,9 12,9' -draw 'line 8,11 12,11' "$work/0.png"
# Paste: a clipboard with a page on it.
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(176,124,64)' -stroke 'rgb(110,70,30)' -strokewidth 1 -draw 'rectangle 1,2 11,14' \
  -fill 'rgb(200,200,200)' -stroke 'rgb(90,90,90)' -draw 'rectangle 4,1 8,3' \
  $page -draw 'rectangle 6,6 14,15' $lines -draw 'line 8,9 12,9' -draw 'line 8,11 12,11' -draw 'line 8,13 12,13' "$work/1.png"
# Delete: a red cross.
convert +antialias -size 16x16 "xc:$bg" -stroke 'rgb(200,30,30)' -strokewidth 2 -draw 'line 3,3 12,12' -draw 'line 12,3 3,12' "$work/2.png"
# Delete all: a page with a red cross over it.
convert +antialias -size 16x16 "xc:$bg" $page -draw 'rectangle 2,1 12,14' $lines -draw 'line 4,4 10,4' -draw 'line 4,6 10,6' \
  -draw 'line 4,8 10,8' -stroke 'rgb(200,30,30)' -strokewidth 2 -draw 'line 7,8 14,15' -draw 'line 14,8 7,15' "$work/3.png"
convert "$work/0.png" "$work/1.png" "$work/2.png" "$work/3.png" +append -type TrueColor "BMP3:$out"
