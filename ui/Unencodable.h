// Characters that code page 932 cannot hold, counted before they are lost.
#pragma once

#include <QStringView>

#include <cstddef>

// How many characters of text code page 932 has no code for (an emoji, Hangul,
// a combining mark, a lone surrogate); each would be written as "?". A byte
// kept from a file (U+F0000 + byte) is not counted: it goes back as itself.
std::size_t CountNotInCp932(QStringView text);
