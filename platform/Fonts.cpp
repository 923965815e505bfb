#include "Fonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions() {
    // IPAGothic lacks a few code page 932 characters (U+2211); Noto Sans Mono
    // CJK JP fills them at the same 1x / 2x widths.
    QFont::insertSubstitutions(kFixedPitchFontName,
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(kProportionalFontName,
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    // No free twin of the heavy heading face; Noto Sans CJK JP is drawn bold
    // by the label that uses it, the heaviest weight Debian ships.
    QFont::insertSubstitutions(kHeadingFontName, {QStringLiteral("Noto Sans CJK JP")});
}
