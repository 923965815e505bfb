#include "Cp932Codec.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// Where an invalid byte goes: U+F0000 + byte, a plane of private use that
// Qt's text widgets, UTF-8 and the clipboard carry unchanged (lone
// surrogates would not survive them). As UTF-16: this high surrogate, then
// kKeptByteLow + byte.
constexpr char16_t kKeptByteHigh = 0xDB80;
constexpr char16_t kKeptByteLow = 0xDC00;

enum class TByteKind : std::uint8_t { Single, Lead, Invalid };

constexpr std::uint16_t kNoCode = 0xFFFF;  // no lead byte is 0xFF, so no code is

class TTables {
public:
    TTables() {
        BuildDecoding();
        BuildEncoding();
    }

    TByteKind Kind(unsigned char b) const noexcept { return kind_[b]; }
    char16_t Single(unsigned char b) const noexcept { return single_[b]; }
    // The character of a lead byte and a second byte, 0 when the pair is not
    // a valid code.
    char16_t Pair(unsigned char lead, unsigned char trail) const noexcept {
        return pair_[static_cast<std::size_t>(leadRow_[lead]) * 256 + trail];
    }
    // The code of a character of the Basic Multilingual Plane: one byte
    // (0x00-0xFF) or lead * 256 + trail; kNoCode when there is none.
    std::uint16_t Code(char16_t c) const noexcept { return code_[c]; }

private:
    // One iconv descriptor, closed again when the tables are built.
    class TIconv {
    public:
        TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
            if (cd_ == reinterpret_cast<iconv_t>(-1))
                throw std::runtime_error("the CP932 tables of iconv are not available");
        }
        ~TIconv() { iconv_close(cd_); }
        TIconv(const TIconv&) = delete;
        TIconv& operator=(const TIconv&) = delete;

        // Converts all of in; false (with errno set) when iconv stops early.
        bool Convert(const char* in, std::size_t inSize, char* out, std::size_t& outSize) {
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // no state from a failed call
            char* src = const_cast<char*>(in);  // iconv's interface is not const-correct
            std::size_t srcLeft = inSize;
            char* dst = out;
            std::size_t dstLeft = outSize;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            outSize -= dstLeft;
            return rc != static_cast<std::size_t>(-1) && srcLeft == 0;
        }

    private:
        iconv_t cd_;
    };

    // The one UTF-32LE character in out, or 0 when out is not exactly one
    // character of the Basic Multilingual Plane outside the surrogates.
    static char16_t OneChar(const unsigned char* out, std::size_t size) {
        if (size != 4) return 0;
        const std::uint32_t c = out[0] | (out[1] << 8) | (static_cast<std::uint32_t>(out[2]) << 16) |
                                (static_cast<std::uint32_t>(out[3]) << 24);
        if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        return static_cast<char16_t>(c);
    }

    void BuildDecoding() {
        TIconv cd("UTF-32LE", "CP932");
        unsigned char out[16];
        std::size_t leads = 0;
        for (unsigned b = 0; b < 256; ++b) {
            const char in[1] = {static_cast<char>(b)};
            std::size_t outSize = sizeof out;
            kind_[b] = TByteKind::Invalid;
            single_[b] = 0;
            if (cd.Convert(in, 1, reinterpret_cast<char*>(out), outSize)) {
                const char16_t c = OneChar(out, outSize);
                if (c != 0 || b == 0) {
                    kind_[b] = TByteKind::Single;
                    single_[b] = c;
                }
            } else if (errno == EINVAL) {  // cut short: the first byte of a pair
                kind_[b] = TByteKind::Lead;
                leadRow_[b] = static_cast<std::uint8_t>(++leads);
            }
        }
        // Row 0 stays all zeros; it is never looked up, as only lead bytes
        // reach Pair().
        pair_.assign((leads + 1) * 256, 0);
        for (unsigned lead = 0; lead < 256; ++lead) {
            if (kind_[lead] != TByteKind::Lead) continue;
            for (unsigned trail = 0; trail < 256; ++trail) {
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                std::size_t outSize = sizeof out;
                if (cd.Convert(in, 2, reinterpret_cast<char*>(out), outSize))
                    pair_[static_cast<std::size_t>(leadRow_[lead]) * 256 + trail] = OneChar(out, outSize);
            }
        }
    }

    // Asking iconv for every character, rather than inverting the decoding
    // table, gives the code Windows prefers for the characters that have two
    // (0xED40 and 0xFA5C both decode to U+7E8A; 0xFA5C is written), and the
    // characters glibc writes one way only (U+301C WAVE DASH as 0x8160).
    void BuildEncoding() {
        TIconv cd("CP932", "UTF-32LE");
        code_.fill(kNoCode);
        code_[0] = 0;
        unsigned char out[16];
        for (std::uint32_t c = 1; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), 0, 0};
            std::size_t outSize = sizeof out;
            if (!cd.Convert(in, 4, reinterpret_cast<char*>(out), outSize)) continue;
            // Keep only codes that decode again, so that encoding never
            // writes a byte this codec would read as invalid.
            if (outSize == 1 && kind_[out[0]] == TByteKind::Single) {
                code_[c] = out[0];
            } else if (outSize == 2 && kind_[out[0]] == TByteKind::Lead && Pair(out[0], out[1]) != 0) {
                code_[c] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
            }
        }
    }

    std::array<TByteKind, 256> kind_{};
    std::array<char16_t, 256> single_{};
    std::array<std::uint8_t, 256> leadRow_{};
    std::vector<char16_t> pair_;
    std::array<std::uint16_t, 0x10000> code_{};
};

// Built on first use; C++ makes the initialisation of a function's static
// thread-safe.
const TTables& Tables() {
    static const TTables tables;
    return tables;
}

template <bool kTranslate>
char16_t* Decode(std::string_view bytes, char16_t* out) {
    const TTables& t = Tables();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if constexpr (kTranslate) {
            if (b == '\r' || b == '\n') {
                *out++ = u'\n';
                p += (b == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
                continue;
            }
        }
        switch (t.Kind(b)) {
        case TByteKind::Single:
            *out++ = t.Single(b);
            ++p;
            continue;
        case TByteKind::Lead:
            if (p + 1 < end) {
                if (const char16_t c = t.Pair(b, p[1])) {
                    *out++ = c;
                    p += 2;
                    continue;
                }
            }
            break;  // a bad second byte, or none: only the lead byte is kept
        case TByteKind::Invalid:
            break;
        }
        *out++ = kKeptByteHigh;
        *out++ = static_cast<char16_t>(kKeptByteLow + b);
        ++p;
    }
    return out;
}

// Walks text and hands every byte of its encoding to put(byte).
template <bool kTranslate, class Put>
void Encode(QStringView text, Put&& put) {
    const TTables& t = Tables();
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0xD800 || c > 0xDFFF) {
            if constexpr (kTranslate) {
                if (c == u'\n') {
                    put('\r');
                    put('\n');
                    continue;
                }
            }
            const std::uint16_t code = t.Code(c);
            if (code == kNoCode) {
                put('?');
            } else if (code > 0xFF) {
                put(static_cast<char>(code >> 8));
                put(static_cast<char>(code & 0xFF));
            } else {
                put(static_cast<char>(code));
            }
        } else if (c == kKeptByteHigh && p < end && *p >= kKeptByteLow && *p <= kKeptByteLow + 0xFF) {
            put(static_cast<char>(*p++ - kKeptByteLow));
        } else if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            ++p;  // a character outside the Basic Multilingual Plane
            put('?');
        } else {
            put('?');  // a lone surrogate
        }
    }
}

template <bool kTranslate>
std::string EncodeAll(QStringView text) {
    // Counting first costs a second pass of table look-ups, but leaves a
    // string of the exact size instead of one twice too large.
    std::size_t size = 0;
    Encode<kTranslate>(text, [&size](char) { ++size; });
    std::string bytes(size, '\0');
    char* out = bytes.data();
    Encode<kTranslate>(text, [&out](char b) { *out++ = b; });
    return bytes;
}

}  // namespace

char16_t* DecodeCp932To(std::string_view bytes, char16_t* out, TLineBreaks breaks) {
    return breaks == TLineBreaks::Translate ? Decode<true>(bytes, out) : Decode<false>(bytes, out);
}

QString DecodeCp932(std::string_view bytes, TLineBreaks breaks) {
    // Room for the worst case; pages past what is written are never touched,
    // so a large text costs its real size in memory.
    QString text(static_cast<qsizetype>(MaxDecodedUnits(bytes.size())), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    text.resize(DecodeCp932To(bytes, begin, breaks) - begin);
    return text;
}

std::string EncodeCp932(QStringView text, TLineBreaks breaks) {
    return breaks == TLineBreaks::Translate ? EncodeAll<true>(text) : EncodeAll<false>(text);
}
