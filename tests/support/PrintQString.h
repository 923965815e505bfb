// How a QString shows in a test failure: printable characters as themselves
// (UTF-8), everything else as its code (\uXXXX, \U000XXXXX), so that NUL,
// line breaks, private-use characters and lone surrogates are visible and
// two texts that differ never print alike.
#pragma once

#include <QChar>
#include <QString>

#include <cstdio>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A whole surrogate pair is one character; a lone half is shown as
        // its code.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const bool plain = QChar::isPrint(c) && QChar::category(c) != QChar::Separator_Line &&
                           QChar::category(c) != QChar::Separator_Paragraph;
        if (c == U'"' || c == U'\\') {
            *os << '\\' << static_cast<char>(c);
        } else if (plain) {
            *os << QString::fromUcs4(&c, 1).toStdString();
        } else {
            char code[12];
            if (c > 0xFFFF)
                std::snprintf(code, sizeof code, "\\U%08X", static_cast<unsigned>(c));
            else
                std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
            *os << code;
        }
    }
    *os << '"';
}
