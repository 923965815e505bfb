// Code page 932 bytes and UTF-16 text, without losing a byte: the loops that
// make pane text in the document and file names in the Qt window, free of Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What happens to line breaks on the way through. Done inside the codec's
// one pass because the panes' texts run to tens of megabytes.
enum class TLineBreaks {
    Keep,       // every byte and character passes as it is
    Translate,  // between a file's breaks and a pane's: decoding turns CR LF,
                // a lone LF and a lone CR each into '\n'; encoding writes
                // every '\n' as CR LF
};

// The most UTF-16 units that decoding n bytes can give: a byte that is not
// valid code page 932 becomes a surrogate pair.
constexpr std::size_t MaxDecodedUnits(std::size_t n) noexcept { return 2 * n; }

// Decodes code page 932 bytes into out, which must have room for
// MaxDecodedUnits(bytes.size()) units, and returns the end of what was
// written. A byte that is not part of a valid character comes out as
// U+F0000 + byte (a surrogate pair); for a lead byte with a bad second byte
// only the lead byte is taken, and decoding goes on at the next byte. NUL is
// an ordinary character.
char16_t* DecodeCp932ToUtf16(std::string_view bytes, char16_t* out, TLineBreaks breaks);

// Encodes UTF-16 text as code page 932. U+F0000..U+F00FF come back as the
// byte they stand for; a character code page 932 cannot hold, a lone
// surrogate included, becomes "?".
std::string EncodeUtf16ToCp932(std::u16string_view text, TLineBreaks breaks);
