/*
 * Converts between UTF-8 and UTF-16 in one forward pass each way, and the two loops share no
 * state. Decode writes straight into the caller's buffer and returns the new end, while Encode
 * builds a string. An invalid byte travels as a surrogate pair that Encode turns back into that
 * byte. The line-break choice becomes a template argument, so it is settled once per call.
 */
#include "encoding/Utf8Utf16.h"

#include "encoding/Cp932Tables.h"
#include "encoding/Utf8.h"

namespace {

// U+F0000 + byte as UTF-16: this high surrogate, then kKeptByteLow + byte.
constexpr char16_t kKeptByteHigh = 0xDB80;
constexpr char16_t kKeptByteLow = 0xDC00;

template <bool kTranslate>
char16_t* Decode(std::string_view bytes, char16_t* out) {
    std::size_t at = 0;
    const std::size_t size = bytes.size();
    const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
    while (at < size) {
        const unsigned b = p[at];
        if (b < 0x80) {
            if (kTranslate && (b == '\r' || b == '\n')) {
                *out++ = u'\n';
                // CR LF gives one newline and a lone CR gives one too. A CR ending the input
                // counts as lone, so a pair split between two calls gives two.
                at += (b == '\r' && at + 1 < size && p[at + 1] == '\n') ? 2 : 1;
            } else {
                *out++ = static_cast<char16_t>(b);
                ++at;
            }
            continue;
        }
        const TUtf8Unit unit = DecodeUtf8Unit(bytes, at);
        at += unit.Size;
        // An invalid unit carries U+F0000 + byte, so it never passes this test; being one byte
        // long, it is exactly b.
        if (unit.Char < 0x10000) {
            *out++ = static_cast<char16_t>(unit.Char);
        } else if (!unit.Valid) {
            *out++ = kKeptByteHigh;
            *out++ = static_cast<char16_t>(kKeptByteLow + b);
        } else {
            // U+1F600 leaves 0xF600 here, giving 0xD83D and 0xDE00.
            const char32_t c = unit.Char - 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

template <bool kTranslate>
std::string Encode(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 2);
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (kTranslate && c == u'\n') bytes.push_back('\r');
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0xD800 || c > 0xDFFF) {
            AppendUtf8(bytes, c);
        } else if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            // The pair 0xDB80 0xDCE9 gives U+F00E9, which goes out as the single byte 0xE9.
            const char32_t full = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (*p++ - 0xDC00u);
            if (IsKeptByte(full))
                bytes.push_back(static_cast<char>(full - kKeptByteBase));
            else
                AppendUtf8(bytes, full);
        } else {
            AppendUtf8(bytes, U'\uFFFD');  // a lone surrogate
        }
    }
    return bytes;
}

}  // namespace

char16_t* DecodeUtf8ToUtf16(std::string_view bytes, char16_t* out, TLineBreaks breaks) {
    return breaks == TLineBreaks::Translate ? Decode<true>(bytes, out) : Decode<false>(bytes, out);
}

std::string EncodeUtf16ToUtf8(std::u16string_view text, TLineBreaks breaks) {
    return breaks == TLineBreaks::Translate ? Encode<true>(text) : Encode<false>(text);
}
