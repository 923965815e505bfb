#include "Cp932Codec.h"

#include "Cp932Bytes.h"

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

// In the decoding tables: a byte that needs more than a look-up (a lead byte
// without a valid second byte, a byte that is not valid, a line break that is
// translated).
constexpr char16_t kBeyondTable = 0xFFFF;  // a noncharacter; no code decodes to it
// In the encoding table: a surrogate, which needs its neighbour.
constexpr std::uint16_t kSurrogate = 0xFFFF;  // no lead byte is 0xFF, so no code is

// 1 for a lead byte, else 0, by arithmetic: the decoding loop's speed is the
// chain from one character's first byte to the next one's, and a table
// look-up in that chain would cost a load's latency per character.
constexpr unsigned IsLead(unsigned b) noexcept {
    return static_cast<unsigned>(cp932::IsLeadByte(static_cast<unsigned char>(b)));
}

class TTables {
public:
    TTables() {
        BuildDecoding();
        BuildEncoding();
    }

    // The character of a single byte, or kBeyondTable. With translate, CR and LF
    // are kBeyondTable too.
    const char16_t* Singles(bool translate) const noexcept { return singles_[translate].data(); }
    // The character of a lead byte and its second byte, indexed by
    // lead * 256 + second; kBeyondTable when the two bytes are not one valid code.
    const char16_t* Pairs() const noexcept { return pairs_.data(); }
    // The code of a character of the Basic Multilingual Plane: one byte
    // (0x00-0xFF) or lead * 256 + second byte; "?" for a character code page
    // 932 cannot hold, kSurrogate for a surrogate.
    const std::uint16_t* Codes() const noexcept { return codes_.data(); }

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

    // The one UTF-32LE character in out, or kBeyondTable when out is not exactly
    // one character of the Basic Multilingual Plane outside the surrogates.
    static char16_t OneChar(const unsigned char* out, std::size_t size) {
        if (size != 4) return kBeyondTable;
        const std::uint32_t c = out[0] | (out[1] << 8) | (static_cast<std::uint32_t>(out[2]) << 16) |
                                (static_cast<std::uint32_t>(out[3]) << 24);
        if (c >= 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return kBeyondTable;
        return static_cast<char16_t>(c);
    }

    void BuildDecoding() {
        TIconv cd("UTF-32LE", "CP932");
        unsigned char out[16];
        std::array<bool, 256> lead{};
        for (unsigned b = 0; b < 256; ++b) {
            const char in[1] = {static_cast<char>(b)};
            std::size_t outSize = sizeof out;
            singles_[0][b] = kBeyondTable;
            if (cd.Convert(in, 1, reinterpret_cast<char*>(out), outSize))
                singles_[0][b] = OneChar(out, outSize);
            else
                lead[b] = errno == EINVAL;  // cut short: the first byte of a pair
        }
        singles_[1] = singles_[0];
        singles_[1]['\r'] = singles_[1]['\n'] = kBeyondTable;

        for (unsigned b = 0; b < 256; ++b)
            if (lead[b] != (IsLead(b) != 0))
                throw std::runtime_error("the CP932 table of iconv has other lead bytes than code page 932");

        pairs_.assign(0x10000, kBeyondTable);
        for (unsigned first = 0; first < 256; ++first) {
            if (!lead[first]) continue;
            for (unsigned second = 0; second < 256; ++second) {
                const char in[2] = {static_cast<char>(first), static_cast<char>(second)};
                std::size_t outSize = sizeof out;
                if (!cd.Convert(in, 2, reinterpret_cast<char*>(out), outSize)) continue;
                pairs_[first << 8 | second] = OneChar(out, outSize);
            }
        }
    }

    // Asking iconv for every character, rather than inverting the decoding
    // table, gives the code Windows prefers for the characters that have two
    // (0xED40 and 0xFA5C both decode to U+7E8A; 0xFA5C is written), and the
    // characters glibc writes one way only (U+301C WAVE DASH as 0x8160).
    void BuildEncoding() {
        TIconv cd("CP932", "UTF-32LE");
        codes_.assign(0x10000, '?');
        codes_[0] = 0;
        unsigned char out[16];
        for (std::uint32_t c = 1; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                codes_[c] = kSurrogate;
                continue;
            }
            const char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), 0, 0};
            std::size_t outSize = sizeof out;
            if (!cd.Convert(in, 4, reinterpret_cast<char*>(out), outSize)) continue;
            // Keep only codes that decode again, so that encoding never
            // writes a byte this codec would read as invalid.
            const auto code = static_cast<std::uint16_t>(outSize == 2 ? out[0] << 8 | out[1] : out[0]);
            if (outSize == 1 && singles_[0][code] != kBeyondTable)
                codes_[c] = code;
            else if (outSize == 2 && IsLead(out[0]) && pairs_[code] != kBeyondTable)
                codes_[c] = code;
        }
    }

    std::array<std::array<char16_t, 256>, 2> singles_{};
    std::vector<char16_t> pairs_;
    std::vector<std::uint16_t> codes_;
};

// Built on first use; C++ makes the initialisation of a function's static
// thread-safe.
const TTables& Tables() {
    static const TTables tables;
    return tables;
}

// The common case, a valid character, takes no branch that depends on the
// text (Japanese mixes one- and two-byte characters at random); everything
// else is marked kBeyondTable in the tables and handled apart.
template <bool kTranslate>
char16_t* Decode(std::string_view bytes, char16_t* out) {
    const TTables& t = Tables();
    const char16_t* const singles = t.Singles(kTranslate);
    const char16_t* const pairs = t.Pairs();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned b = *p;
        // After the last byte comes, in effect, a NUL: never a second byte.
        const unsigned next = p + 1 < end ? p[1] : 0;
        const unsigned lead = IsLead(b);
        const unsigned pairMask = 0u - lead;  // all ones for a lead byte
        const auto c = static_cast<char16_t>((pairs[b << 8 | next] & pairMask) | (singles[b] & ~pairMask));
        if (c != kBeyondTable) [[likely]] {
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
std::size_t Encode(QStringView text, char* out) {
    const std::uint16_t* const codes = Tables().Codes();
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    std::size_t n = 0;
    while (p < end) {
        const char16_t c = *p++;
        unsigned code = codes[c];
        if (kTranslate && c == u'\n') code = 0x0D0A;  // CR LF, written like a two-byte code
        if (code == kSurrogate) [[unlikely]] {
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
std::string EncodeAll(QStringView text) {
    // Counting first costs a second pass of look-ups, but leaves a string of
    // the exact size instead of one twice too large.
    const std::size_t size = Encode<kTranslate, false>(text, nullptr);
    std::string bytes(size + 1, '\0');
    Encode<kTranslate, true>(text, bytes.data());
    bytes.resize(size);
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
