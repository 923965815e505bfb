// The UTF-16 transcoders' bulk paths against the one-unit-at-a-time code
// they replaced, kept here as the reference: the same bytes and the same
// count of U+FFFD for every code point, every unit, and random hostile
// bytes, whole and cut at every byte and into small pieces, in both byte
// orders.
#include "encoding/Utf16Bytes.h"

#include "encoding/Utf8.h"
#include "tests/encoding/TranscoderRuns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace reference {

constexpr bool IsHigh(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLow(char32_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendSurrogate(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

std::size_t SequenceSize(unsigned char b) noexcept {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

class TUtf16ToUtf8 {
public:
    explicit TUtf16ToUtf8(bool big) : big_(big) {}
    void Take(std::string_view bytes, std::string& out) {
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (!hasOdd_) {
                odd_ = b;
                hasOdd_ = true;
                continue;
            }
            hasOdd_ = false;
            Unit(static_cast<char16_t>(big_ ? (odd_ << 8 | b) : (b << 8 | odd_)), out);
        }
    }
    void Finish(std::string& out) {
        if (high_ != 0) AppendSurrogate(out, high_);
        high_ = 0;
        if (hasOdd_) AppendUtf8(out, U'\uFFFD');
        hasOdd_ = false;
    }

private:
    void Unit(char16_t unit, std::string& out) {
        if (high_ != 0) {
            if (IsLow(unit)) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u));
                high_ = 0;
                return;
            }
            AppendSurrogate(out, high_);
            high_ = 0;
        }
        if (IsHigh(unit))
            high_ = unit;
        else if (IsLow(unit))
            AppendSurrogate(out, unit);
        else
            AppendUtf8(out, unit);
    }

    bool big_;
    bool hasOdd_ = false;
    unsigned char odd_ = 0;
    char16_t high_ = 0;
};

class TUtf8ToUtf16 {
public:
    explicit TUtf8ToUtf16(bool big) : big_(big) {}
    void Take(std::string_view bytes, std::string& out) {
        std::string joint = std::move(held_);
        held_.clear();
        joint.append(bytes);
        Convert(joint, out, false);
    }
    void Finish(std::string& out) {
        const std::string rest = std::move(held_);
        held_.clear();
        Convert(rest, out, true);
    }
    std::size_t Replaced() const { return replaced_; }

private:
    void Put(std::string& out, char16_t unit) const {
        const auto hi = static_cast<char>(unit >> 8);
        const auto lo = static_cast<char>(unit & 0xFF);
        out.push_back(big_ ? hi : lo);
        out.push_back(big_ ? lo : hi);
    }
    void Convert(std::string_view bytes, std::string& out, bool last) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[at]);
            if (!last && bytes.size() - at < SequenceSize(b)) {
                held_.assign(bytes.substr(at));
                return;
            }
            // A surrogate kept as its three bytes.
            if (b == 0xED && bytes.size() - at >= 3) {
                const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
                const auto b2 = static_cast<unsigned char>(bytes[at + 2]);
                if (b1 >= 0xA0 && b1 <= 0xBF && (b2 & 0xC0) == 0x80) {
                    Put(out, static_cast<char16_t>(0xD000 | (b1 & 0x3F) << 6 | (b2 & 0x3F)));
                    at += 3;
                    continue;
                }
            }
            const TUtf8Unit unit = DecodeUtf8Unit(bytes, at);
            if (!unit.Valid) {
                Put(out, u'\uFFFD');
                ++replaced_;
            } else if (unit.Char >= 0x10000) {
                Put(out, static_cast<char16_t>(0xD800 + ((unit.Char - 0x10000) >> 10)));
                Put(out, static_cast<char16_t>(0xDC00 + ((unit.Char - 0x10000) & 0x3FF)));
            } else {
                Put(out, static_cast<char16_t>(unit.Char));
            }
            at += unit.Size;
        }
    }

    bool big_;
    std::string held_;
    std::size_t replaced_ = 0;
};

}  // namespace reference

// Both directions of input against the reference, in both byte orders,
// with these cuts.
void ExpectSame(std::string_view input, const std::vector<std::size_t>& cuts, const std::string& what) {
    for (const bool big : {false, true}) {
        ASSERT_EQ((RunTranscoder<TUtf16ToUtf8>(input, big, cuts)),
                  (RunTranscoder<reference::TUtf16ToUtf8>(input, big, cuts)))
            << what << (big ? ", big-endian" : ", little-endian") << ", as UTF-16";
        ASSERT_EQ((RunTranscoder<TUtf8ToUtf16>(input, big, cuts)),
                  (RunTranscoder<reference::TUtf8ToUtf16>(input, big, cuts)))
            << what << (big ? ", big-endian" : ", little-endian") << ", as UTF-8";
    }
}

// Whole, cut once at every byte, and in pieces of 1 to 5 bytes.
void ExpectSameCutAnywhere(std::string_view input, const std::string& what) {
    ExpectSame(input, {}, what + ", whole");
    for (std::size_t cut = 0; cut <= input.size(); ++cut)
        ExpectSame(input, {cut, input.size()}, what + ", cut at " + std::to_string(cut));
    for (std::size_t piece = 1; piece <= 5; ++piece)
        ExpectSame(input, {piece}, what + ", pieces of " + std::to_string(piece));
}

std::string Utf16Le(char16_t unit) { return {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)}; }

// Every code point, surrogates as the three bytes they are kept as, in
// UTF-8 between ASCII and in runs long enough for the blocks; and every
// unit value in both byte orders, alone and next to each kind of unit.
TEST(BulkUtf16, EveryCodePointAndUnit) {
    std::string utf8;
    std::string units;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            reference::AppendSurrogate(utf8, static_cast<char16_t>(c));
            utf8 += 'a';  // a high surrogate then a low one would be a pair
        } else {
            AppendUtf8(utf8, c);
        }
        if (c % 7 == 0) utf8 += "0123456789abcdef0123";
    }
    ExpectSame(utf8, {}, "every code point");
    ExpectSame(utf8, {4093}, "every code point in pieces");
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        units += Utf16Le(static_cast<char16_t>(u));
        // The next unit's classes in turn: ASCII, two and three bytes, a
        // high and a low surrogate; every eighth unit a run of ASCII.
        static const char16_t kNext[] = {u'a', 0x00E9, 0x3042, 0xD83D, 0xDE00};
        units += Utf16Le(kNext[u % 5]);
        if (u % 8 == 0) units += std::string(34, 'x');
    }
    ExpectSame(units, {}, "every unit");
    ExpectSame(units, {4097}, "every unit in odd pieces");
}

// Short texts at the edges of what each path takes, cut at every byte.
TEST(BulkUtf16, EdgesCutAnywhere) {
    using namespace std::string_literals;
    const std::vector<std::string> cases = {
        "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"s,              // pairs, the first and last plane
        "\xF0\x8F\xBF\xBF\xF4\x90\x80\x80\xF5\x80\x80\x80"s,              // overlong, past U+10FFFF, never a lead
        "\xE0\x9F\xBF\xE0\xA0\x80\xED\x9F\xBF\xED\xA0\x80\xED\xBF\xBF"s,  // E0 and ED at their edges
        "\xC0\x80\xC1\xBF\xC2\x80\xDF\xBF\x80\xBF"s,                      // overlong pairs, lone continuations
        "\xE3\x81\xE3\xF0\x9F\x98\xF0\x9F\xE3\x81\x82"s,                  // cut characters in a row
        "\xED\xA0\x80\xED\xB0\x80"s,                                      // a kept high and low surrogate
        "abcdefghijklmnop\xE3\x81\x82qrstuvwxyz0123456789\xC3\xA9"s,
        "\x00\xD8\x00\xDC\x00\xD8\x41\x00\x00\xDC\x00\xDC\xFF\xDB\xFF\xDF\xFF"s,  // units both ways, odd end
        std::string(40, 'a') + "\x80" + std::string(17, 'b'),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) ExpectSameCutAnywhere(cases[i], "case " + std::to_string(i));
}

// Random hostile bytes: drawn from the bytes each path treats apart, so
// that valid and cut characters, kept surrogates and ASCII runs mix;
// each text cut at every byte and into small pieces.
TEST(BulkUtf16, RandomHostileBytes) {
    std::mt19937 rng(31);
    static const unsigned char kBytes[] = {0x00, 'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                           0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xD8, 0xDC, 0xDB};
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (std::size_t n = rng() % 48; n > 0; --n) {
            if (rng() % 6 == 0)
                text.append(rng() % 40, static_cast<char>('a' + rng() % 26));
            else
                text += static_cast<char>(kBytes[rng() % std::size(kBytes)]);
        }
        ExpectSameCutAnywhere(text, "text " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    // Longer texts, in random pieces.
    for (int i = 0; i < 40; ++i) {
        std::string text;
        for (std::size_t n = 20000; n > 0; --n) text += static_cast<char>(kBytes[rng() % std::size(kBytes)]);
        std::vector<std::size_t> cuts;
        for (int c = 0; c < 16; ++c) cuts.push_back(rng() % 9);
        cuts.push_back(1 + rng() % 9000);
        ExpectSame(text, cuts, "long text " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    // Mostly valid text of every size of character, the edges of each among
    // them, with a hostile byte now and then, as the blocks meet it.
    const std::vector<std::string_view> kCharacters = {"a",
                                                       " ",
                                                       "\r\n",
                                                       "\xC2\x80",
                                                       "\xDF\xBF",
                                                       "\xC3\xA9",
                                                       "\xE0\xA0\x80",
                                                       "\xE3\x81\x82",
                                                       "\xED\x9F\xBF",
                                                       "\xED\xA0\x80",
                                                       "\xED\xBF\xBF",
                                                       "\xEF\xBF\xBF",
                                                       "\xEF\xBD\xB1",
                                                       "\xF0\x9F\x98\x80"};
    for (int i = 0; i < 40; ++i) {
        std::string text;
        while (text.size() < 20000) {
            if (rng() % 50 == 0)
                text += static_cast<char>(kBytes[rng() % std::size(kBytes)]);
            else
                text += kCharacters[rng() % kCharacters.size()];
        }
        ExpectSame(text, {}, "mostly valid text " + std::to_string(i));
        ExpectSame(text, {1 + rng() % 7, rng() % 3, 1 + rng() % 5000},
                   "mostly valid text in pieces " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
