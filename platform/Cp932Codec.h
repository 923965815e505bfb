// Code page 932 bytes and Qt's Unicode text, without losing a byte.
//
// A thin face over the Qt-free tables and loops of encoding/ (Cp932Tables,
// Cp932Utf16), which the command line uses too: built once, on first use,
// from the system's own code page 932 (glibc iconv's "CP932", or Windows'),
// then a table look-up per character.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/Cp932Utf16.h"  // TLineBreaks, MaxDecodedUnits

// Decodes code page 932 bytes. A byte that is not part of a valid code page
// 932 character comes out as the private-use character U+F0000 + byte, so
// that EncodeCp932 can give it back unchanged; for a lead byte with a bad
// second byte only the lead byte is taken, and decoding goes on at the next
// byte. NUL is an ordinary character.
QString DecodeCp932(std::string_view bytes, TLineBreaks breaks = TLineBreaks::Keep);

// Decodes bytes into out, which must have room for MaxDecodedUnits(bytes.size())
// units, and returns the end of what was written. For callers that build one
// text out of many pieces without copying it again.
char16_t* DecodeCp932To(std::string_view bytes, char16_t* out, TLineBreaks breaks = TLineBreaks::Keep);

// Encodes text as code page 932. U+F0000..U+F00FF come back as the byte they
// stand for; a character code page 932 cannot hold, a lone surrogate
// included, becomes "?".
std::string EncodeCp932(QStringView text, TLineBreaks breaks = TLineBreaks::Keep);
