#!/bin/sh
# Fails when a message the sources mark (Translate, N_) has no translation in
# the catalogue. Usage: check-translated.sh CATALOGUE POT_OUT SOURCE...
set -eu
po=$1
pot=$2
shift 2
xgettext --from-code=UTF-8 --language=C++ --keyword=Translate --keyword=N_ --keyword=TranslateCount:1,2 --keyword=NN_:1,2 -o "$pot" "$@"
msgcmp "$po" "$pot"
