// The tables from glibc iconv's "CP932" (Linux and every system with glibc).
#include "encoding/Cp932Tables.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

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
        char* src = const_cast<char*>(in);               // iconv's interface is not const-correct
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

// The one UTF-32LE character in out, or kCp932BeyondTable when out is not
// exactly one character of the Basic Multilingual Plane outside the
// surrogates.
char16_t OneChar(const unsigned char* out, std::size_t size) {
    if (size != 4) return kCp932BeyondTable;
    const std::uint32_t c = static_cast<std::uint32_t>(out[0]) | (static_cast<std::uint32_t>(out[1]) << 8) |
                            (static_cast<std::uint32_t>(out[2]) << 16) | (static_cast<std::uint32_t>(out[3]) << 24);
    if (c >= 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return kCp932BeyondTable;
    return static_cast<char16_t>(c);
}

}  // namespace

void TCp932Tables::BuildDecoding() {
    TIconv cd("UTF-32LE", "CP932");
    unsigned char out[16];
    std::array<bool, 256> lead{};
    for (unsigned b = 0; b < 256; ++b) {
        const char in[1] = {static_cast<char>(b)};
        std::size_t outSize = sizeof out;
        singles_[0][b] = kCp932BeyondTable;
        if (cd.Convert(in, 1, reinterpret_cast<char*>(out), outSize))
            singles_[0][b] = OneChar(out, outSize);
        else
            lead[b] = errno == EINVAL;  // cut short: the first byte of a pair
    }
    singles_[1] = singles_[0];
    singles_[1]['\r'] = singles_[1]['\n'] = kCp932BeyondTable;

    for (unsigned b = 0; b < 256; ++b)
        if (lead[b] != (IsCp932Lead(b) != 0))
            throw std::runtime_error("the CP932 table of iconv has other lead bytes than code page 932");

    pairs_.assign(0x10000, kCp932BeyondTable);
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
void TCp932Tables::BuildEncoding() {
    TIconv cd("CP932", "UTF-32LE");
    codes_.assign(0x10000, '?');
    codes_[0] = 0;
    unsigned char out[16];
    for (std::uint32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            codes_[c] = kCp932Surrogate;
            continue;
        }
        const char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), 0, 0};
        std::size_t outSize = sizeof out;
        if (!cd.Convert(in, 4, reinterpret_cast<char*>(out), outSize)) continue;
        // Keep only codes that decode again, so that encoding never
        // writes a byte this codec would read as invalid.
        const auto code = static_cast<std::uint16_t>(outSize == 2 ? out[0] << 8 | out[1] : out[0]);
        if (outSize == 1 && singles_[0][code] != kCp932BeyondTable)
            codes_[c] = code;
        else if (outSize == 2 && IsCp932Lead(out[0]) && pairs_[code] != kCp932BeyondTable)
            codes_[c] = code;
    }
}
