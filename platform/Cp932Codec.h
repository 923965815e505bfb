// Code page 932 bytes and Unicode text, without losing a byte.
//
// The conversion tables are built once, on first use, from glibc iconv's
// "CP932" (the same table as Windows' code page 932, including its choice of
// the preferred code for the characters that have two), and every conversion
// after that is a table look-up per character.
#pragma once

#include <QString>
#include <QStringView>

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

// Decodes code page 932 bytes. A byte that is not part of a valid code page
// 932 character comes out as the private-use character U+F0000 + byte, so
// that EncodeCp932 can give it back unchanged; for a lead byte with a bad
// second byte only the lead byte is taken, and decoding goes on at the next
// byte. NUL is an ordinary character.
QString DecodeCp932(std::string_view bytes, TLineBreaks breaks = TLineBreaks::Keep);

// The most UTF-16 units that decoding n bytes can give: a byte that is not
// valid code page 932 becomes a surrogate pair.
constexpr std::size_t MaxDecodedUnits(std::size_t n) noexcept { return 2 * n; }

// Decodes bytes into out, which must have room for MaxDecodedUnits(bytes.size())
// units, and returns the end of what was written. For callers that build one
// text out of many pieces without copying it again.
char16_t* DecodeCp932To(std::string_view bytes, char16_t* out,
                        TLineBreaks breaks = TLineBreaks::Keep);

// Encodes text as code page 932. U+F0000..U+F00FF come back as the byte they
// stand for; a character code page 932 cannot hold, a lone surrogate
// included, becomes "?".
std::string EncodeCp932(QStringView text, TLineBreaks breaks = TLineBreaks::Keep);
