#pragma once
// Shows a QString in test failures as its UTF-16 units, so that private-use
// characters, NUL and lone surrogates are visible.

#include <QString>

#include <cstdio>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"';
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            *os << static_cast<char>(c.unicode());
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c.unicode()));
            *os << hex;
        }
    }
    *os << '"';
}

// U+F0000 + byte: how the codec keeps a byte that is not valid code page 932.
inline QString Kept(unsigned char byte) {
    const char32_t c = 0xF0000 + byte;
    return QString::fromUcs4(&c, 1);
}
