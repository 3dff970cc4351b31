#!/usr/bin/env bash
# Draws VemoHelper's document icons (resources/VemoHelper/Document*.ico) with ImageMagick: a page
# with a folded corner and the program's blue band, labelled with the extension it stands for.
# The icons are kept in the repository; run this only to draw them again.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/resources/VemoHelper
font=/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page() {  # size label file
  local s=$1 label=$2 file=$3
  local r=$((s - 1)) fold=$((s / 4)) left=$((s / 8)) right=$((s - 1 - s / 8))
  local band_top=$((s * 9 / 16)) band_bottom=$((s * 13 / 16))
  convert -size "${s}x${s}" xc:none \
    -fill white -stroke '#6b7b8c' -strokewidth 1 \
    -draw "polygon $left,0 $((right - fold)),0 $right,$fold $right,$r $left,$r" \
    -fill '#d7dee6' -draw "polygon $((right - fold)),0 $((right - fold)),$fold $right,$fold" \
    -stroke none -fill '#2f6fb3' -draw "rectangle $((left + 1)),$band_top $((right - 1)),$band_bottom" \
    "$work/base.png"
  if [ "$s" -ge 32 ] && [ -n "$label" ]; then
    convert "$work/base.png" -font "$font" -pointsize 8 -fill white -gravity north \
      -annotate "+0+$((band_top))" "$label" "$file"
  else
    cp "$work/base.png" "$file"
  fi
}
for pair in Other: Txt:TXT C:C Cpp:CPP H:H Ini:INI Log:LOG Csv:CSV Tsv:TSV; do
  name=${pair%%:*}
  label=${pair#*:}
  page 32 "$label" "$work/32.png"
  page 16 "$label" "$work/16.png"
  convert "$work/32.png" "$work/16.png" "$out/Document$name.ico"
done
