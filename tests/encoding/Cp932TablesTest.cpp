#include "encoding/Cp932Tables.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "encoding/Utf8.h"
#include "tests/support/Cp932Codes.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;

// The reference is the system's own table (glibc iconv; on Windows, Windows'
// code page 932), and the tables are the same on every system
// (encoding/Cp932TablesWindows.cpp), so a log gives the same bytes and
// columns on both systems:
// - the five single bytes Shift-JIS leaves unassigned read and write as
//   Windows maps them; glibc reads them as not valid.
// - glibc writes these characters one way only, as the code of the character
//   code page 932 holds in their place; Windows writes them only as a best
//   fit, or not at all.
const std::map<unsigned, char32_t> kWindowsSingles = {
    {0x80, U'\u0080'}, {0xA0, U'\uF8F0'}, {0xFD, U'\uF8F1'}, {0xFE, U'\uF8F2'}, {0xFF, U'\uF8F3'}};
const std::map<char32_t, int> kOneWay = {{U'\u00A2', 0x8191}, {U'\u00A3', 0x8192}, {U'\u00A5', 0x5C},
                                         {U'\u00AC', 0x81CA}, {U'\u2014', 0x815C}, {U'\u2016', 0x8161},
                                         {U'\u203E', 0x7E},   {U'\u2212', 0x817C}, {U'\u301C', 0x8160}};

// The one character the system's table reads from one whole code, the
// reference.
std::optional<char32_t> ReferenceChar(const std::string& code) {
    if (code.size() == 1)
        if (const auto single = kWindowsSingles.find(static_cast<unsigned char>(code[0]));
            single != kWindowsSingles.end())
            return single->second;
    const std::optional<std::string> utf8 = Cp932ToUtf8(code);
    if (!utf8 || utf8->empty()) return std::nullopt;
    const TUtf8Unit unit = DecodeUtf8Unit(*utf8, 0);
    if (!unit.Valid || unit.Size != utf8->size()) return std::nullopt;
    return unit.Char;
}

// A code as an int (0x00-0xFF, or lead * 256 + second byte) and as bytes.
int CodeOf(const std::string& bytes) {
    return bytes.size() == 2 ? static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1])
                             : static_cast<unsigned char>(bytes[0]);
}
std::string BytesOf(int code) {
    if (code > 0xFF) return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return std::string(1, static_cast<char>(code));
}

std::string Utf8Of(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
}

// Every single byte and every lead byte with every second byte: a valid code
// reads as the reference's character and its code is itself or Windows'
// preferred code for the character; anything else keeps only its first byte.
TEST(Cp932Tables, EveryCodeReadsAsReferenceAndWritesBack) {
    std::set<unsigned> invalidSingles;
    int validPairs = 0;
    std::vector<std::string> preferredElsewhere;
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
                    preferredElsewhere.push_back(code);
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
    std::set<unsigned> expectedInvalid;
    for (unsigned b = 0; b < 256; ++b)
        if (IsCp932Lead(b)) expectedInvalid.insert(b);
    EXPECT_EQ(invalidSingles, expectedInvalid);
    EXPECT_EQ(validPairs, 9604);
    EXPECT_EQ(preferredElsewhere.size(), 398u);
    EXPECT_EQ(preferredElsewhere, Cp932SecondCodes());
}

// Every character of the Basic Multilingual Plane: it has a code exactly when
// the reference writes it as code page 932 that reads back as a character,
// and then it is the reference's code; the characters glibc writes one way
// have glibc's code.
TEST(Cp932Tables, EveryCharacterHasReferenceCodeOrNone) {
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
        std::optional<int> expected;
        if (reference && ReferenceChar(*reference)) expected = CodeOf(*reference);
        for (const auto& [byte, windowsChar] : kWindowsSingles)
            if (windowsChar == c) expected = static_cast<int>(byte);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
        if (const auto oneWay = kOneWay.find(c); oneWay != kOneWay.end()) {
#ifndef _WIN32
            EXPECT_EQ(expected, oneWay->second);  // glibc's own table
#endif
            expected = oneWay->second;
            // One way: the code reads as another character.
            const TCp932Char back = DecodeCp932Char(BytesOf(oneWay->second), 0);
            EXPECT_TRUE(back.Valid);
            EXPECT_NE(back.Char, c);
        }
        const int code = Cp932CodeOf(c);
        if (!expected) {
            EXPECT_EQ(code, -1);
            EXPECT_EQ(Cp932Size(c), 0u);
            continue;
        }
        ++held;
        EXPECT_EQ(code, *expected);
        EXPECT_EQ(Cp932Size(c), *expected > 0xFF ? 2u : 1u);
        // Held for its width only when the code reads back as c.
        EXPECT_EQ(Cp932HeldSize(c), kOneWay.count(c) != 0 ? 0u : Cp932Size(c));
    }
    // 9604 pairs less the 398 second codes, 196 single bytes, and the
    // characters glibc writes one way only.
    EXPECT_EQ(held, 9604 - 398 + 196 + static_cast<int>(kOneWay.size()));
}

struct CharCase {
    const char* name;
    friend void PrintTo(const CharCase& row, std::ostream* os) { *os << row.name; }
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
                    CharCase{"KeptByte", kKeptByteBase + 0xFF, 0xFF}, CharCase{"C1ControlAsWindows", U'\u0080', 0x80},
                    CharCase{"PrivateUseAsWindows", U'\uF8F3', 0xFF},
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
