// The window's Japanese fonts under the names its layout stores.
#pragma once

#include <QString>

#include <Qt>

class QFont;
class QSize;

// The three font names of the window's layout, kept as written so that the
// layout reads the same on every system.
inline const QString kFixedPitchFontName = QStringLiteral("ＭＳ ゴシック");
inline const QString kProportionalFontName = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kHeadingFontName = QStringLiteral("HGPｺﾞｼｯｸE");

// Maps the stored names to fonts that exist here (no Debian package maps the
// MS names; fontconfig would fall back to a Latin font). The fixed-pitch
// stand-ins draw every double-byte character exactly two columns wide. Call
// before any widget is created.
void InstallFontSubstitutions();

// The largest whole pixel size, at most the font's own, at which `text`
// drawn into a box of `box` size with `alignment` (as a label draws its
// text) keeps all its visible ink inside the box, at device pixel ratios 1,
// 2 and `screenRatio`. The stand-in fonts are wider or taller than the ones
// the layout's sizes were made for; a smaller size keeps the glyphs' shapes
// where condensing them would squeeze the text. Never below 6 pixels.
int FittingPixelSize(const QFont& font, const QString& text, const QSize& box, Qt::Alignment alignment,
                     qreal screenRatio);
