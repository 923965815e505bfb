#include "encoding/Cp932Utf16.h"

#include <cstdint>

#include "encoding/Cp932Tables.h"

namespace {

// U+F0000 + byte as UTF-16: this high surrogate, then kKeptByteLow + byte.
constexpr char16_t kKeptByteHigh = 0xDB80;
constexpr char16_t kKeptByteLow = 0xDC00;

// The common case, a valid character, takes no branch that depends on the
// text (Japanese mixes one- and two-byte characters at random); everything
// else is marked kCp932BeyondTable in the tables and handled apart.
template <bool kTranslate>
char16_t* Decode(std::string_view bytes, char16_t* out) {
    const TCp932Tables& t = Cp932Tables();
    const char16_t* const singles = t.Singles(kTranslate);
    const char16_t* const pairs = t.Pairs();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned b = *p;
        // After the last byte comes, in effect, a NUL: never a second byte.
        const unsigned next = p + 1 < end ? p[1] : 0;
        const unsigned lead = IsCp932Lead(b);
        const unsigned pairMask = 0u - lead;  // all ones for a lead byte
        const auto c = static_cast<char16_t>((pairs[b << 8 | next] & pairMask) | (singles[b] & ~pairMask));
        if (c != kCp932BeyondTable) [[likely]] {
            *out++ = c;
            p += 1 + lead;
        } else if (kTranslate && (b == '\r' || b == '\n')) {
            *out++ = u'\n';
            p += (b == '\r' && next == '\n') ? 2 : 1;
        } else {
            // Not valid here: a lead byte whose second byte is bad or
            // missing keeps only itself, and decoding goes on at the next.
            *out++ = kKeptByteHigh;
            *out++ = static_cast<char16_t>(kKeptByteLow + b);
            ++p;
        }
    }
    return out;
}

// Writes the code page 932 form of text to out (when kWrite) and returns its
// size in bytes. out needs one byte more than that: every character writes
// two bytes and moves on by one or two, so that no branch depends on the text.
template <bool kTranslate, bool kWrite>
std::size_t Encode(std::u16string_view text, char* out) {
    const std::uint16_t* const codes = Cp932Tables().Codes();
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    std::size_t n = 0;
    while (p < end) {
        const char16_t c = *p++;
        unsigned code = codes[c];
        if (kTranslate && c == u'\n') code = 0x0D0A;  // CR LF, written like a two-byte code
        if (code == kCp932Surrogate) [[unlikely]] {
            if (c == kKeptByteHigh && p < end && *p >= kKeptByteLow && *p <= kKeptByteLow + 0xFF) {
                code = static_cast<unsigned>(*p++ - kKeptByteLow);
            } else {
                // A character outside the Basic Multilingual Plane is one "?";
                // a lone surrogate is one too.
                if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) ++p;
                code = '?';
            }
        }
        const unsigned two = code > 0xFF;
        if constexpr (kWrite) {
            out[n] = static_cast<char>(code >> (two * 8));
            out[n + 1] = static_cast<char>(code & 0xFF);
        }
        n += 1 + two;
    }
    return n;
}

template <bool kTranslate>
std::string EncodeAll(std::u16string_view text) {
    // Counting first costs a second pass of look-ups, but leaves a string of
    // the exact size instead of one twice too large.
    const std::size_t size = Encode<kTranslate, false>(text, nullptr);
    std::string bytes(size + 1, '\0');
    Encode<kTranslate, true>(text, bytes.data());
    bytes.resize(size);
    return bytes;
}

}  // namespace

char16_t* DecodeCp932ToUtf16(std::string_view bytes, char16_t* out, TLineBreaks breaks) {
    return breaks == TLineBreaks::Translate ? Decode<true>(bytes, out) : Decode<false>(bytes, out);
}

std::string EncodeUtf16ToCp932(std::u16string_view text, TLineBreaks breaks) {
    return breaks == TLineBreaks::Translate ? EncodeAll<true>(text) : EncodeAll<false>(text);
}
