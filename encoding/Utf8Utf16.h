// UTF-8 bytes and UTF-16 text without losing a byte, for the window's panes
// when the log is UTF-8: the same contract as Cp932Utf16, so that a pane can
// hold either.
#pragma once

#include <string>
#include <string_view>

#include "encoding/Cp932Utf16.h"  // TLineBreaks, MaxDecodedUnits

// Decodes UTF-8 bytes into out, which must have room for
// MaxDecodedUnits(bytes.size()) units, and returns the end of what was
// written. A byte that is not valid UTF-8 comes out as U+F0000 + byte (a
// surrogate pair), and decoding goes on at the next byte. NUL is an ordinary
// character; a byte-order mark is an ordinary character too (U+FEFF).
char16_t* DecodeUtf8ToUtf16(std::string_view bytes, char16_t* out, TLineBreaks breaks);

// Encodes UTF-16 text as UTF-8. U+F0000..U+F00FF come back as the byte they
// stand for (so a UTF-8 file holding those private-use characters themselves
// would be written as single bytes: the window cannot tell them apart); a
// lone surrogate becomes U+FFFD.
std::string EncodeUtf16ToUtf8(std::u16string_view text, TLineBreaks breaks);
