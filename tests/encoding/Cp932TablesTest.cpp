#include "Cp932Tables.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Sjis.h"
#include "Utf8.h"

namespace {

using namespace std::string_literals;

// The one character glibc iconv reads from one whole code, the reference.
std::optional<char32_t> ReferenceChar(const std::string& code) {
    const std::optional<std::string> utf8 = Cp932ToUtf8(code);
    if (!utf8 || utf8->empty()) return std::nullopt;
    const TUtf8Unit unit = DecodeUtf8Unit(*utf8, 0);
    if (!unit.Valid || unit.Size != utf8->size()) return std::nullopt;
    return unit.Char;
}

std::string Utf8Of(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
}

// Every single byte and every lead byte with every second byte: a valid code
// reads as iconv's character and its code is itself or Windows' preferred
// code for the character; anything else keeps only its first byte.
TEST(Cp932Tables, EveryCodeReadsAsIconvAndWritesBack) {
    std::set<unsigned> invalidSingles;
    int validPairs = 0;
    int preferredElsewhere = 0;
    for (unsigned first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        const TCp932Char one = DecodeCp932Char(single, 0);
        EXPECT_EQ(one.Size, 1u);
        if (const auto c = ReferenceChar(single)) {
            EXPECT_TRUE(one.Valid) << "byte " << first;
            EXPECT_EQ(one.Char, *c) << "byte " << first;
            EXPECT_EQ(Cp932CodeOf(*c), static_cast<int>(first));
            EXPECT_EQ(Cp932Size(*c), 1u);
        } else {
            invalidSingles.insert(first);
            EXPECT_FALSE(one.Valid) << "byte " << first;
            EXPECT_EQ(one.Char, kKeptByteBase + first);
        }
        EXPECT_EQ(Cp932CodeOf(kKeptByteBase + first), static_cast<int>(first));
        if (!IsCp932Lead(first)) continue;
        for (unsigned second = 0; second < 256; ++second) {
            SCOPED_TRACE(testing::Message() << std::hex << "code " << first << ' ' << second);
            const std::string code{static_cast<char>(first), static_cast<char>(second)};
            const TCp932Char c = DecodeCp932Char(code, 0);
            if (const auto expected = ReferenceChar(code)) {
                ++validPairs;
                EXPECT_TRUE(c.Valid);
                EXPECT_EQ(c.Size, 2u);
                EXPECT_EQ(c.Char, *expected);
                EXPECT_EQ(Cp932Size(c.Char), 2u);
                const int back = Cp932CodeOf(c.Char);
                if (back != static_cast<int>(first << 8 | second)) {
                    ++preferredElsewhere;
                    ASSERT_GT(back, 0xFF);
                    const std::string preferred{static_cast<char>(back >> 8), static_cast<char>(back & 0xFF)};
                    EXPECT_EQ(DecodeCp932Char(preferred, 0).Char, c.Char);
                }
            } else {
                EXPECT_FALSE(c.Valid);
                EXPECT_EQ(c.Size, 1u);
                EXPECT_EQ(c.Char, kKeptByteBase + first);
            }
        }
    }
    std::set<unsigned> expectedInvalid{0x80, 0xA0, 0xFD, 0xFE, 0xFF};
    for (unsigned b = 0; b < 256; ++b)
        if (IsCp932Lead(b)) expectedInvalid.insert(b);
    EXPECT_EQ(invalidSingles, expectedInvalid);
    EXPECT_EQ(validPairs, 9604);
    EXPECT_EQ(preferredElsewhere, 398);
}

// Every character of the Basic Multilingual Plane: it has a code exactly when
// iconv writes it as code page 932 that reads back as a character, and then
// it is iconv's code.
TEST(Cp932Tables, EveryCharacterHasIconvsCodeOrNone) {
    int held = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            EXPECT_EQ(Cp932CodeOf(c), -1);
            continue;
        }
        std::optional<std::string> reference;
        try {
            reference = Sjis(Utf8Of(c));
        } catch (const std::runtime_error&) {}
        if (reference && !ReferenceChar(*reference)) reference.reset();
        const int code = Cp932CodeOf(c);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
        if (!reference) {
            EXPECT_EQ(code, -1);
            EXPECT_EQ(Cp932Size(c), 0u);
            continue;
        }
        ++held;
        const int expected = reference->size() == 2 ? static_cast<unsigned char>((*reference)[0]) << 8 |
                                                          static_cast<unsigned char>((*reference)[1])
                                                    : static_cast<unsigned char>((*reference)[0]);
        EXPECT_EQ(code, expected);
        EXPECT_EQ(Cp932Size(c), reference->size());
    }
    // 9604 pairs less the 398 second codes, 191 single bytes, and the
    // characters glibc writes one way only.
    EXPECT_GE(held, 9604 - 398 + 191);
}

struct CharCase {
    const char* name;
    friend void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }
    char32_t c;
    int code;
};

class Cp932Code : public testing::TestWithParam<CharCase> {};

TEST_P(Cp932Code, IsWindowsCode) { EXPECT_EQ(Cp932CodeOf(GetParam().c), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(
    Characters, Cp932Code,
    testing::Values(CharCase{"Nul", U'\0', 0x00}, CharCase{"Backslash", U'\\', 0x5C},
                    CharCase{"QuestionMarkItself", U'?', 0x3F}, CharCase{"HalfWidthKatakana", U'\uFF71', 0xB1},
                    // ≒ has two codes; Windows writes the JIS one.
                    CharCase{"NecRow13Duplicate", U'\u2252', 0x81E0},
                    // 纊 is 0xED40 and 0xFA5C; Windows writes the IBM one.
                    CharCase{"NecSelectedIbmExtension", U'\u7E8A', 0xFA5C},
                    CharCase{"WaveDashOneWay", U'\u301C', 0x8160}, CharCase{"UserAreaLast", U'\uE757', 0xF9FC},
                    CharCase{"KeptByte", kKeptByteBase + 0xFF, 0xFF},
                    CharCase{"PastTheKeptBytes", kKeptByteBase + 0x100, -1}, CharCase{"Emoji", U'\U0001F600', -1},
                    CharCase{"PastTheUserArea", U'\uE758', -1}, CharCase{"EAcute", U'\u00E9', -1},
                    CharCase{"ReplacementCharacter", U'\uFFFD', -1}),
    [](const testing::TestParamInfo<CharCase>& row) { return std::string(row.param.name); });

TEST(Cp932Tables, LeadBytesAreThoseOfCodePage932) {
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(IsCp932Lead(b) != 0, (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) << b;
}

// The tables are built on first use, possibly by two threads at once (the
// window's and a worker's): both must see the same, complete tables.
TEST(Cp932Tables, FirstUseFromManyThreadsSeesOneTable) {
    std::vector<const TCp932Tables*> seen(8, nullptr);
    std::vector<int> codes(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            seen[i] = &Cp932Tables();
            codes[i] = Cp932CodeOf(U'\u7E8A');
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(codes[i], 0xFA5C);
    }
}

}  // namespace
