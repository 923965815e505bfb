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
# Needs ImageMagick 6 (Debian package imagemagick); the build does not.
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

# Sky: deep blue at the top fading to a pale haze at the horizon, with soft
# clouds made from coarse noise blown up and blurred, fading towards the
# horizon. Fixed seeds keep the picture the same on every run.
convert -size "${width}x${horizon}" gradient:'#2a66c0-#d4eaf8' "$work/sky.png"
convert -size 120x60 xc: -seed 11 +noise Random \
  -channel G -separate +channel -blur 0x3 -auto-level \
  -resize "${width}x${horizon}!" -blur 0x14 -auto-level -level 55%,100% \
  \( -size "${width}x${horizon}" gradient:white-gray20 \) \
  -compose Multiply -composite "$work/clouds.png"
convert "$work/sky.png" \( -size "${width}x${horizon}" xc:white \) \
  \( "$work/clouds.png" -evaluate Multiply 0.55 \) \
  -compose Over -composite "$work/sky-clouds.png"

# Sea: blue-green, darker towards the viewer, with soft horizontal waves made
# from noise smeared sideways. The noise is drawn wider than the picture and
# cropped, since motion blur leaves streaks at the edges.
convert -size "${width}x${sea}" gradient:'#4a9ca6-#155a6c' "$work/sea-base.png"
convert -size "$((width + 200))x${sea}" xc:gray50 -seed 7 +noise Gaussian \
  -colorspace Gray -blur 0x1 -motion-blur 0x30+0 -motion-blur 0x30+180 \
  -gravity center -crop "${width}x${sea}+0+0" +repage \
  -auto-level -level 15%,85% "$work/waves.png"
convert "$work/sea-base.png" "$work/waves.png" \
  -compose SoftLight -composite "$work/sea.png"

# Stack, soften the whole picture and write a baseline (not progressive) JPEG.
convert "$work/sky-clouds.png" "$work/sea.png" -append \
  -blur 0x2.5 \
  -strip -interlace none -sampling-factor 2x2 -quality 82 \
  "JPEG:background.jpg"

# --- Icon ------------------------------------------------------------------
# Drawn at 8x on a 256 x 256 canvas and scaled down, so that curves come out
# smooth: red ears, a round yellow face, red eyes with a highlight, orange
# cheeks, a small nose and a mouth.
convert -size 256x256 xc:none \
  -stroke '#7a1010' -strokewidth 8 -fill '#e02020' \
  -draw 'polygon 30,128 46,8 124,70' -draw 'polygon 226,128 210,8 132,70' \
  -stroke '#7a5a00' -strokewidth 8 -fill '#ffd21f' \
  -draw 'circle 128,146 128,248' \
  -stroke none -fill '#ff8080' \
  -draw 'polygon 46,104 54,40 100,76' -draw 'polygon 210,104 202,40 156,76' \
  -stroke '#600000' -strokewidth 6 -fill '#e01010' \
  -draw 'circle 88,136 88,164' -draw 'circle 168,136 168,164' \
  -stroke none -fill white \
  -draw 'circle 80,126 80,136' -draw 'circle 160,126 160,136' \
  -fill '#ff7a3a' \
  -draw 'ellipse 44,186 18,13 0,360' -draw 'ellipse 212,186 18,13 0,360' \
  -fill '#4a2a00' -draw 'ellipse 128,180 9,6 0,360' \
  -stroke '#4a2a00' -strokewidth 8 -fill none \
  -draw 'path "M 100,192 Q 114,214 128,192 Q 142,214 156,192"' \
  "$work/icon-large.png"

# Half-transparent edge pixels become fully clear or fully opaque (a palette
# PNG keeps one transparent entry), and the colours are reduced without
# dithering so the flat face stays flat.
convert "$work/icon-large.png" -filter Lanczos -resize 32x32 \
  -channel A -threshold 50% +channel +dither -colors 64 \
  -strip "PNG8:icon.png"
# PaletteAlpha keeps the icon at 8 bits per pixel (256 colours) with the
# transparency in the icon's mask, instead of a 32-bit true-colour entry.
convert icon.png -type PaletteAlpha -strip "ICO:icon.ico"

# The installer's header picture (NSIS's MUI header, 150x57, a 24-bit BMP on
# white): the icon and the window's Japanese name, in IPA Gothic.
convert -size 150x57 xc:white \
  \( "$work/icon-large.png" -filter Lanczos -resize 44x44 \) -geometry +6+6 -composite \
  -font /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf -fill '#4a2a00' \
  -pointsize 15 -annotate +56+26 'ログ整形' -pointsize 11 -annotate +56+44 '変換画面' \
  -type TrueColor -strip "BMP3:installer-header.bmp"
