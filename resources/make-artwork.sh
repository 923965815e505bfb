#!/usr/bin/env bash
# Draws the window's background picture and the application icon with
# ImageMagick 6 (`convert`). Developers run it after changing the artwork and
# commit the results; the build only embeds the committed files.
#
#   background.jpg  1000 x 606 baseline JFIF JPEG: a blurred sea under a blue sky
#   icon.png        32 x 32 palette PNG (256 colours at most), transparent
#                   background: a yellow animal face with red ears and eyes
#   icon.ico        the same icon for the Windows resource script
#
# Usage: resources/make-artwork.sh
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- Background ------------------------------------------------------------
width=1000
height=606
horizon=352          # a bit below the middle
sea=$((height - horizon))

# Sky: deep blue at the top fading to a pale haze at the horizon.
convert -size "${width}x${horizon}" gradient:'#2f6fc4-#cfe6f7' "$work/sky.png"

# Sea: blue-green, darker towards the viewer, with soft horizontal waves made
# from noise stretched sideways (a fixed seed keeps the picture reproducible).
convert -size "${width}x${sea}" gradient:'#3f8f9a-#0f4a5c' "$work/sea-base.png"
convert -size "${width}x${sea}" xc:gray50 -seed 7 +noise Gaussian \
  -colorspace Gray -blur 0x1 -resize 100x100% \
  -motion-blur 0x18+0 -motion-blur 0x18+180 \
  -level 35%,65% "$work/waves.png"
convert "$work/sea-base.png" "$work/waves.png" \
  -compose SoftLight -composite "$work/sea.png"

# Stack, soften the whole picture and write a baseline (not progressive) JPEG.
convert "$work/sky.png" "$work/sea.png" -append \
  -blur 0x3 \
  -strip -interlace none -sampling-factor 2x2 -quality 82 \
  "JPEG:background.jpg"

# --- Icon ------------------------------------------------------------------
# Drawn at 8x on a 256 x 256 canvas and scaled down, so that curves come out
# smooth, then reduced to a palette with one fully transparent entry.
convert -size 256x256 xc:none \
  -stroke '#7a1010' -strokewidth 6 \
  -fill '#e02020' -draw 'polygon 36,120 52,10 122,68' \
  -fill '#e02020' -draw 'polygon 220,120 204,10 134,68' \
  -stroke '#8a6a00' -strokewidth 6 \
  -fill '#ffd21f' -draw 'circle 128,142 128,246' \
  -stroke none \
  -fill '#ff9090' -draw 'polygon 48,112 58,44 104,78' \
  -fill '#ff9090' -draw 'polygon 208,112 198,44 152,78' \
  -stroke '#600000' -strokewidth 4 \
  -fill '#e01010' -draw 'circle 92,132 92,156' \
  -fill '#e01010' -draw 'circle 164,132 164,156' \
  -stroke none -fill white \
  -draw 'circle 84,124 84,132' -draw 'circle 156,124 156,132' \
  -fill '#f08030' -draw 'circle 42,176 42,190' -draw 'circle 214,176 214,190' \
  -stroke '#5a3a00' -strokewidth 6 -fill none \
  -draw 'arc 96,168 128,200 0,180' -draw 'arc 128,168 160,200 0,180' \
  -stroke none -fill '#5a3a00' -draw 'circle 128,170 128,178' \
  "$work/icon-large.png"

convert "$work/icon-large.png" -filter Lanczos -resize 32x32 \
  -channel A -threshold 50% +channel \
  -strip "PNG8:icon.png"
# PaletteAlpha keeps the icon at 8 bits per pixel (256 colours) with the
# transparency in the icon's mask, instead of a 32-bit true-colour entry.
convert icon.png -type PaletteAlpha -strip "ICO:icon.ico"
