#!/usr/bin/env bash
# Draws the panes' images with ImageMagick: the clipboard pane's tool bar
# (resources/Vemo/ClipboardTools.bmp), four 16 x 16 images side by side on light grey (192,192,192),
# the tool bars' transparent colour: copy, paste, delete and delete all; and the outline pane's tool
# bar, tree and rule-level images below. The bitmaps are kept in the repository; run this only to
# draw them again.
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

# The outline pane. Its tool bar (resources/Vemo/OutlineTools.bmp): three 16 x 16 images on light
# grey, group by class, sort, analysis type.
out=$(dirname "$out")
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(250,220,120)' -stroke 'rgb(150,110,30)' -strokewidth 1 \
  -draw 'rectangle 1,3 7,7' -draw 'rectangle 1,9 7,13' $lines -draw 'line 9,5 14,5' -draw 'line 9,11 14,11' "$work/o0.png"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(40,70,160)' -stroke none -draw 'rectangle 2,2 5,3' \
  -draw 'rectangle 2,6 8,7' -draw 'rectangle 2,10 11,11' -draw 'rectangle 2,14 14,15' "$work/o1.png"
convert +antialias -size 16x16 "xc:$bg" -stroke 'rgb(40,110,40)' -strokewidth 1 -fill none \
  -draw 'line 2,2 2,13' -draw 'line 2,4 6,4' -draw 'line 2,9 6,9' -draw 'line 2,13 6,13' \
  -fill 'rgb(120,200,120)' -draw 'rectangle 7,3 12,5' -draw 'rectangle 7,8 12,10' -draw 'rectangle 7,12 12,14' "$work/o2.png"
convert "$work/o0.png" "$work/o1.png" "$work/o2.png" +append -type TrueColor "BMP3:$out/OutlineTools.bmp"
# Its tree (resources/Vemo/OutlineTree.bmp): three 17 x 17 images on magenta, a class group, an
# ordinary item and a minor item.
mg='rgb(255,0,255)'
convert +antialias -size 17x17 "xc:$mg" -fill 'rgb(250,210,90)' -stroke 'rgb(150,100,20)' -strokewidth 1 \
  -draw 'rectangle 1,4 15,14' -draw 'rectangle 1,2 7,4' "$work/t0.png"
convert +antialias -size 17x17 "xc:$mg" -fill 'rgb(70,120,220)' -stroke 'rgb(30,60,130)' -strokewidth 1 \
  -draw 'rectangle 4,4 12,12' "$work/t1.png"
convert +antialias -size 17x17 "xc:$mg" -fill 'rgb(200,200,200)' -stroke 'rgb(110,110,110)' -strokewidth 1 \
  -draw 'rectangle 6,6 10,10' "$work/t2.png"
convert "$work/t0.png" "$work/t1.png" "$work/t2.png" +append -type TrueColor "BMP3:$out/OutlineTree.bmp"
# The level mark of the outline rules list (resources/Vemo/OutlineLevel.bmp): one 8 x 8 image on
# magenta.
convert +antialias -size 8x8 "xc:$mg" -fill 'rgb(90,90,90)' -stroke none -draw 'polygon 2,1 6,4 2,7' \
  -type TrueColor "BMP3:$out/OutlineLevel.bmp"

# The tab history pane's tool bar (resources/Vemo/TabHistoryTools.bmp): four 16 x 16 images on light
# grey: open all (stacked pages), save the tabs (a disk), the filter (a funnel), the display level
# (a path of folders).
convert +antialias -size 16x16 "xc:$bg" $page -draw 'rectangle 1,1 9,10' -draw 'rectangle 4,3 12,12' -draw 'rectangle 7,5 15,14' \
  $lines -draw 'line 9,8 13,8' -draw 'line 9,10 13,10' "$work/h0.png"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(60,90,170)' -stroke 'rgb(30,50,110)' -strokewidth 1 -draw 'rectangle 1,1 14,14' \
  -fill white -stroke none -draw 'rectangle 4,2 11,6' -fill 'rgb(200,200,200)' -draw 'rectangle 4,10 11,14' "$work/h1.png"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(240,200,80)' -stroke 'rgb(140,100,20)' -strokewidth 1 \
  -draw 'polygon 1,2 14,2 9,8 9,14 6,12 6,8' "$work/h2.png"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(250,220,120)' -stroke 'rgb(150,110,30)' -strokewidth 1 \
  -draw 'rectangle 1,2 6,6' -draw 'rectangle 5,9 10,13' $lines -draw 'line 3,7 3,11' -draw 'line 3,11 4,11' \
  -draw 'line 12,11 14,11' "$work/h3.png"
convert "$work/h0.png" "$work/h1.png" "$work/h2.png" "$work/h3.png" +append -type TrueColor "BMP3:$out/TabHistoryTools.bmp"
# Its marks (resources/Vemo/TabHistoryMarks.bmp): two 16 x 16 images on magenta, the protected mark
# (a padlock) and the start-up mark (a green arrow).
convert +antialias -size 16x16 'xc:rgb(255,0,255)' -fill none -stroke 'rgb(90,90,90)' -strokewidth 2 -draw 'arc 4,1 11,10 180,360' \
  -fill 'rgb(230,180,40)' -stroke 'rgb(120,80,10)' -strokewidth 1 -draw 'rectangle 2,7 13,14' "$work/m0.png"
convert +antialias -size 16x16 'xc:rgb(255,0,255)' -fill 'rgb(40,170,60)' -stroke 'rgb(20,90,30)' -strokewidth 1 \
  -draw 'polygon 2,5 8,5 8,1 15,8 8,15 8,11 2,11' "$work/m1.png"
convert "$work/m0.png" "$work/m1.png" +append -type TrueColor "BMP3:$out/TabHistoryMarks.bmp"

# The macro pane. Its tree's macro image (resources/Vemo/MacroItem.bmp): one 16 x 16 image on
# magenta, a page with a red record dot. Its tool bar (resources/Vemo/MacroTools.bmp): five 16 x 16
# images on light grey: record (a red dot), run (a green triangle), save (a disk), load (an open
# folder), refresh (two turning arrows).
convert +antialias -size 16x16 'xc:rgb(255,0,255)' $page -draw 'rectangle 2,1 12,14' $lines -draw 'line 4,4 10,4' -draw 'line 4,6 10,6' \
  -fill 'rgb(210,40,40)' -stroke 'rgb(120,20,20)' -strokewidth 1 -draw 'circle 11,11 14,11' -type TrueColor "BMP3:$out/MacroItem.bmp"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(220,40,40)' -stroke 'rgb(130,20,20)' -strokewidth 1 -draw 'circle 8,8 13,8' "$work/a0.png"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(40,170,60)' -stroke 'rgb(20,90,30)' -strokewidth 1 -draw 'polygon 4,2 13,8 4,14' "$work/a1.png"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(60,90,170)' -stroke 'rgb(30,50,110)' -strokewidth 1 -draw 'rectangle 1,1 14,14' \
  -fill white -stroke none -draw 'rectangle 4,2 11,6' -fill 'rgb(200,200,200)' -draw 'rectangle 4,10 11,14' "$work/a2.png"
convert +antialias -size 16x16 "xc:$bg" -fill 'rgb(250,220,120)' -stroke 'rgb(150,110,30)' -strokewidth 1 \
  -draw 'rectangle 1,4 12,13' -draw 'rectangle 1,2 6,4' -fill 'rgb(255,236,160)' -draw 'polygon 3,7 15,7 12,13 1,13' "$work/a3.png"
convert +antialias -size 16x16 "xc:$bg" -fill none -stroke 'rgb(40,110,170)' -strokewidth 2 -draw 'arc 2,2 13,13 200,340' \
  -draw 'arc 2,2 13,13 20,160' -fill 'rgb(40,110,170)' -stroke none -draw 'polygon 11,1 15,5 10,6' -draw 'polygon 4,14 0,10 5,9' "$work/a4.png"
convert "$work/a0.png" "$work/a1.png" "$work/a2.png" "$work/a3.png" "$work/a4.png" +append -type TrueColor "BMP3:$out/MacroTools.bmp"
