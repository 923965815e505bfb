// Japanese for the texts of Qt's own that the window can show: the file
// dialog, the buttons of message boxes, the context menus of text fields.
// Qt's translations (Debian's qt6-translations-l10n) are only recommended,
// so a system without them still gets a Japanese window; where they are
// installed they are used instead (TApplication::LoadJapaneseTranslations).
#pragma once

#include <QTranslator>

class TQtJapanese : public QTranslator {
public:
    using QTranslator::QTranslator;

    // The Japanese for a text of Qt's, or a null string for a text this
    // table does not hold (Qt then shows its own text).
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
