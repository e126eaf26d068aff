#!/usr/bin/env bash
# Draws the program's icon at every size the desktop asks for (needs ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  -fill '#1f6f5c' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill none -stroke white -strokewidth 34 -draw 'stroke-linecap round stroke-linejoin round polyline 62,66 128,198 194,66' \
  -stroke none -fill '#f2b134' -draw 'circle 200,200 200,182' \
  PNG32:256x256.png
for s in 16 24 32 48 64; do convert 256x256.png -resize ${s}x${s} PNG32:${s}x${s}.png; done
# The Windows icon group: the same PNGs in one file (velmora.ico).
convert 16x16.png 24x24.png 32x32.png 48x48.png 64x64.png 256x256.png velmora.ico
