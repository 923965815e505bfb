// The SSSE3 and AVX2 kernels of the UTF-16 transcoders and of the UTF-8
// check against the build's own paths (SSE2, or the portable code), each
// run on this processor by lowering the kernels in use: the same bytes, the
// same count of U+FFFD and the same counts of the check, for every code
// point and unit, for hostile bytes at every offset of a block, and for
// random text, whole and cut at every byte, in both byte orders. Where the
// processor or the build has no such kernels only the build's own paths
// run, which BulkUtf16Test holds against the one-unit-at-a-time reference.
#include "encoding/Utf16Bytes.h"
#include "encoding/Utf8.h"
#include "encoding/VectorKernels.h"
#include "tests/encoding/TranscoderRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// Uses at most `kernels` while it lives.
class TKernelsUsed {
public:
    explicit TKernelsUsed(TVectorKernels kernels) : before_(UseVectorKernels(kernels)) {}
    ~TKernelsUsed() { UseVectorKernels(before_); }
    TKernelsUsed(const TKernelsUsed&) = delete;
    TKernelsUsed& operator=(const TKernelsUsed&) = delete;

private:
    TVectorKernels before_;
};

const char* NameOf(TVectorKernels kernels) {
    switch (kernels) {
    case TVectorKernels::Base:
        return "the build's own";
    case TVectorKernels::Ssse3:
        return "SSSE3";
    case TVectorKernels::Avx2:
        return "AVX2";
    case TVectorKernels::Avx512:
        return "AVX-512";
    }
    return "?";
}

// The kernels above the build's own that this processor has.
std::vector<TVectorKernels> FasterKernels() {
    std::vector<TVectorKernels> kernels;
    for (const TVectorKernels k : {TVectorKernels::Ssse3, TVectorKernels::Avx2, TVectorKernels::Avx512})
        if (k <= SupportedVectorKernels()) kernels.push_back(k);
    return kernels;
}

template <class To>
TTranscoderResult Run(TVectorKernels kernels, std::string_view input, bool big, const std::vector<std::size_t>& cuts) {
    const TKernelsUsed used(kernels);
    return RunTranscoder<To>(input, big, cuts);
}

// The input read both ways (as UTF-8 and as UTF-16) in both byte orders by
// every faster kernel, against the build's own paths given it whole.
void ExpectSameAsOwn(std::string_view input, const std::vector<std::size_t>& cuts, const std::string& what) {
    for (const bool big : {false, true}) {
        const TTranscoderResult fromUtf16 = Run<TUtf16ToUtf8>(TVectorKernels::Base, input, big, {});
        const TTranscoderResult fromUtf8 = Run<TUtf8ToUtf16>(TVectorKernels::Base, input, big, {});
        for (const TVectorKernels kernels : FasterKernels()) {
            const std::string where = what + ", " + NameOf(kernels) + (big ? ", big-endian" : ", little-endian");
            ASSERT_EQ(Run<TUtf16ToUtf8>(kernels, input, big, cuts), fromUtf16) << where << ", as UTF-16";
            ASSERT_EQ(Run<TUtf8ToUtf16>(kernels, input, big, cuts), fromUtf8) << where << ", as UTF-8";
        }
    }
}

void ExpectSameCutAnywhere(std::string_view input, const std::string& what) {
    ExpectSameAsOwn(input, {}, what + ", whole");
    for (std::size_t cut = 1; cut < input.size(); ++cut)
        ExpectSameAsOwn(input, {cut, input.size()}, what + ", cut at " + std::to_string(cut));
}

void AppendSurrogate(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

std::string Utf16Le(char16_t unit) { return {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)}; }

// Every code point as UTF-8 (surrogates as the three bytes they are kept
// as) with ASCII runs of 0 to 36 bytes between, so that each character
// meets every offset of a 16- and a 32-byte block; and every unit value,
// next to units of each size, in blocks of 8 and 16 units.
TEST(VectorKernels, EveryCodePointAndUnit) {
    std::cout << "  kernels held to the build's own on this processor:";
    for (const TVectorKernels kernels : FasterKernels()) std::cout << ' ' << NameOf(kernels);
    std::cout << (FasterKernels().empty() ? " none\n" : "\n");
    std::string utf8;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            AppendSurrogate(utf8, static_cast<char16_t>(c));
            utf8 += 'a';  // a high surrogate then a low one would be a pair
        } else {
            AppendUtf8(utf8, c);
        }
        if (c % 5 == 0) utf8.append(c / 5 % 37, 'x');
    }
    ExpectSameAsOwn(utf8, {}, "every code point");
    ExpectSameAsOwn(utf8, {4093, 31, 33, 1}, "every code point in pieces");

    std::string units;
    static const char16_t kNext[] = {u'a', 0x00E9, 0x3042, 0x07FF, 0x0800, 0xFFFF};
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        units += Utf16Le(static_cast<char16_t>(u));
        units += Utf16Le(kNext[u % 6]);
        if (u % 11 == 0) units += std::string(2 * (u / 11 % 19), 'x');
    }
    ExpectSameAsOwn(units, {}, "every unit");
    ExpectSameAsOwn(units, {4097, 63, 2}, "every unit in pieces");
}

// What stops a block (bytes that are not UTF-8, four-byte characters, the
// edges of E0 and ED, units that are surrogates) at every offset of a text
// of valid characters of every size, cut at every byte.
TEST(VectorKernels, HostileBytesAtEveryOffset) {
    using namespace std::string_literals;
    // Two-byte and three-byte characters between ASCII, about 80 bytes.
    std::string text;
    for (int i = 0; text.size() < 80; ++i) text += i % 3 == 0 ? "\xE3\x81\x82"s : i % 3 == 1 ? "a"s : "\xC3\xA9"s;
    const std::vector<std::string> kHostile = {
        "\xF0\x9F\x98\x80"s,      // U+1F600, a pair in UTF-16
        "\xE0\x9F\xBF"s,          // overlong
        "\xE0\xA0\x80"s,          // the first three-byte character
        "\xED\xA0\x80"s,          // a kept surrogate
        "\xED\x9F\xBF"s,          // the last before the surrogates
        "\xC0\x80"s,              // overlong
        "\xC1\xBF"s,              // overlong
        "\x80"s,                  // a lone continuation
        "\xE3\x81"s,              // a character cut short
        "\xF4\x90\x80\x80"s,      // past U+10FFFF
        "\xF5"s,                  // never a lead
        "\xFF\xFE"s,              // neither
        "\x00\xD8\x00\xDC"s,      // a pair as little-endian units
        "\x00\xDC\x00\xD8\x41"s,  // the two halves the wrong way round, an odd byte
    };
    for (std::size_t h = 0; h < kHostile.size(); ++h) {
        for (std::size_t offset = 0; offset <= 40; ++offset) {
            std::string input = text;
            input.insert(offset, kHostile[h]);
            ExpectSameCutAnywhere(input, "hostile " + std::to_string(h) + " at " + std::to_string(offset));
            if (HasFatalFailure()) return;
        }
    }
}

// Random text: valid characters of every size, with hostile bytes now and
// then, and runs of each; in random pieces.
TEST(VectorKernels, RandomText) {
    std::mt19937 rng(32);
    const std::vector<std::string_view> kCharacters = {"a",
                                                       " ",
                                                       "\r\n",
                                                       "\xC2\x80",
                                                       "\xDF\xBF",
                                                       "\xC3\xA9",
                                                       "\xE0\xA0\x80",
                                                       "\xE3\x81\x82",
                                                       "\xE6\x97\xA5",
                                                       "\xED\x9F\xBF",
                                                       "\xED\xA0\x80",
                                                       "\xED\xBF\xBF",
                                                       "\xEF\xBF\xBF",
                                                       "\xEF\xBD\xB1",
                                                       "\xF0\x9F\x98\x80"};
    static const unsigned char kHostile[] = {0x80, 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF, 0xD8, 0xDC};
    for (int i = 0; i < 200; ++i) {
        // One in four texts mostly Japanese, one in four mostly ASCII.
        const unsigned weight = static_cast<unsigned>(i % 4);
        std::string text;
        while (text.size() < 20000) {
            const auto roll = static_cast<unsigned>(rng() % 100);
            if (roll < (i % 3 == 0 ? 2u : 0u))
                text += static_cast<char>(kHostile[rng() % std::size(kHostile)]);
            else if (weight == 1 && roll < 70)
                text += "\xE3\x81\x82";
            else if (weight == 2 && roll < 70)
                text.append(1 + rng() % 40, 'a');
            else
                text += kCharacters[rng() % kCharacters.size()];
        }
        std::vector<std::size_t> cuts;
        for (int c = 0; c < 8; ++c) cuts.push_back(1 + rng() % 70);
        cuts.push_back(1 + rng() % 9000);
        ExpectSameAsOwn(text, cuts, "text " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
}

// ---- The UTF-8 check ----

using TCounts = std::tuple<bool, bool, bool, std::uint64_t, std::uint64_t, std::uint64_t>;

TCounts CountsOf(const TUtf8Validator& validator) {
    return {validator.ValidSoFar(),   validator.ValidAtEnd(),   validator.SawNonAscii(),
            validator.InvalidSoFar(), validator.InvalidAtEnd(), validator.MultiByteCharacters()};
}

// What the check says after each piece.
std::vector<TCounts> Check(TVectorKernels kernels, std::string_view input, const std::vector<std::size_t>& cuts) {
    const TKernelsUsed used(kernels);
    TUtf8Validator validator;
    std::vector<TCounts> counts;
    for (const std::string_view piece : Pieces(input, cuts)) {
        validator.Take(piece);
        counts.push_back(CountsOf(validator));
    }
    return counts;
}

void ExpectSameCheck(std::string_view input, const std::vector<std::size_t>& cuts, const std::string& what) {
    const std::vector<TCounts> own = Check(TVectorKernels::Base, input, cuts);
    for (const TVectorKernels kernels : FasterKernels())
        ASSERT_EQ(Check(kernels, input, cuts), own) << what << ", " << NameOf(kernels);
}

// Every code point, with a byte that is not UTF-8 at every offset of a
// block of text that is otherwise valid, cut at every byte; and texts past
// one run of blocks (64 KiB) with the bad bytes at the runs' and blocks'
// edges.
TEST(VectorKernels, CheckCountsAsTheBuildsOwn) {
    using namespace std::string_literals;
    std::string every;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) AppendUtf8(every, c);
    ExpectSameCheck(every, {}, "every code point");
    ExpectSameCheck(every, {65537, 33, 17}, "every code point in pieces");

    // Blocks of valid text pass in bulk only without four-byte characters,
    // as a Japanese log's do; one text has them.
    std::vector<std::string> texts(2);
    for (int i = 0; texts[0].size() < 150; ++i)
        texts[0] += i % 3 == 0 ? "\xE3\x81\x82"s : i % 3 == 1 ? "ab"s : "\xC3\xA9"s;
    for (int i = 0; texts[1].size() < 150; ++i)
        texts[1] += i % 4 == 0 ? "\xE3\x81\x82"s : i % 4 == 1 ? "ab"s : i % 4 == 2 ? "\xC3\xA9"s : "\xF0\x9F\x98\x80"s;
    const std::vector<std::string> kBad = {"\x80"s,         "\xC0\xAF"s,     "\xE0\x9F\xBF"s, "\xED\xA0\x80"s,
                                           "\xF4\x90\x80"s, "\xF0\x8F\xBF"s, "\xE3\x81"s,     "\xF5"s,
                                           "\xFF"s,         "\xF0\x9F\x98"s};
    for (std::size_t t = 0; t < texts.size(); ++t) {
        for (std::size_t b = 0; b < kBad.size(); ++b) {
            for (std::size_t offset = 0; offset <= 70; ++offset) {
                std::string input = texts[t];
                input.insert(offset, kBad[b]);
                const std::string what =
                    "text " + std::to_string(t) + ", bad " + std::to_string(b) + " at " + std::to_string(offset);
                ExpectSameCheck(input, {}, what);
                for (std::size_t cut = 1; cut < input.size(); ++cut) ExpectSameCheck(input, {cut, input.size()}, what);
                // Ending in the middle of a character, or of the bad bytes.
                ExpectSameCheck(std::string_view(input).substr(0, offset + 1), {}, what + ", cut off");
                if (HasFatalFailure()) return;
            }
        }
    }

    std::string big;
    while (big.size() < 3 * 65536) big += texts[0];
    for (const std::size_t at : {65535u, 65536u, 65537u, 65504u, 65520u, 131071u, 31u, 32u, 48u}) {
        for (std::size_t b = 0; b < kBad.size(); ++b) {
            std::string input = big;
            input.insert(at, kBad[b]);
            ExpectSameCheck(input, {}, "long, bad " + std::to_string(b) + " at " + std::to_string(at));
            ExpectSameCheck(input, {65536 + 5, 100}, "long in pieces, bad " + std::to_string(b));
        }
    }
}

}  // namespace
