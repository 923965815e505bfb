// The window's Japanese fonts under the names its layout stores.
#pragma once

#include <QString>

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
