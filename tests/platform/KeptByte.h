// How pane text keeps a byte that is not valid in the log's encoding.
#pragma once

#include <QString>

// U+F0000 + byte.
inline QString Kept(unsigned char byte) {
    const char32_t c = 0xF0000 + byte;
    return QString::fromUcs4(&c, 1);
}
