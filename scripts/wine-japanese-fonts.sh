#!/usr/bin/env bash
# Maps the Japanese font names the window asks for to the IPA fonts
# (fonts-ipafont-gothic) in the Wine prefix $WINEPREFIX, which has none of
# them: ＭＳ ゴシック to IPAGothic (fixed pitch), ＭＳ Ｐゴシック and HGPｺﾞｼｯｸE
# to IPAPGothic.
set -euo pipefail
reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg"' EXIT
# regedit reads non-ASCII names only from a UTF-16 file.
iconv -f UTF-8 -t UTF-16 >"$reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"ＭＳ ゴシック"="IPAGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"HGPｺﾞｼｯｸE"="IPAPGothic"
"MS Gothic"="IPAGothic"
"MS PGothic"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
REG
wine regedit /S "$(winepath -w "$reg")" </dev/null
wineserver -w
