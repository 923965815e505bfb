#include "platform/Cp932Codec.h"

#include <gtest/gtest.h>

#include <QList>

#include <optional>
#include <random>
#include <set>
#include <string>

#include "tests/platform/KeptByte.h"
#include "tests/support/CaseName.h"
#include "tests/support/PrintQString.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;
using namespace Qt::StringLiterals;

// The one character glibc iconv reads from one whole code: the reference
// the codec's tables must agree with; the single bytes Shift-JIS leaves
// unassigned (not valid to glibc) as Windows maps them.
std::optional<char32_t> ReferenceChar(const std::string& code) {
    if (code.size() == 1) switch (static_cast<unsigned char>(code[0])) {
        case 0x80:
            return U'\u0080';
        case 0xA0:
            return U'\uF8F0';
        case 0xFD:
            return U'\uF8F1';
        case 0xFE:
            return U'\uF8F2';
        case 0xFF:
            return U'\uF8F3';
        default:
            break;
        }
    const std::optional<std::string> utf8 = Cp932ToUtf8(code);
    if (!utf8) return std::nullopt;
    const QList<uint> chars = QString::fromUtf8(*utf8).toUcs4();
    if (chars.size() != 1) return std::nullopt;
    return static_cast<char32_t>(chars.front());
}

QString Ucs4(char32_t c) { return QString::fromUcs4(&c, 1); }

bool IsLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Every single byte and every code of a lead byte with any second byte: a
// valid code decodes to iconv's character and encodes back to itself or to
// Windows' preferred code for that character; an invalid one keeps its lead
// byte as U+F0000 + byte, goes on at the next byte, and encodes back exactly.
TEST(Cp932Sweep, EveryCodeDecodesAndEncodesBack) {
    std::set<unsigned> invalidSingles;
    int validPairs = 0;
    int preferredElsewhere = 0;
    for (unsigned first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        if (const auto c = ReferenceChar(single)) {
            EXPECT_EQ(DecodeCp932(single), Ucs4(*c)) << "byte " << first;
            EXPECT_EQ(EncodeCp932(Ucs4(*c)), single) << "byte " << first;
        } else {
            invalidSingles.insert(first);
            // A byte that is not a character, and a lead byte at the very end.
            EXPECT_EQ(DecodeCp932(single), Kept(static_cast<unsigned char>(first))) << "byte " << first;
            EXPECT_EQ(EncodeCp932(Kept(static_cast<unsigned char>(first))), single);
        }
        if (!IsLead(first)) continue;
        for (unsigned second = 0; second < 256; ++second) {
            SCOPED_TRACE(testing::Message() << std::hex << "code " << first << ' ' << second);
            const std::string code{static_cast<char>(first), static_cast<char>(second)};
            const QString text = DecodeCp932(code);
            if (const auto c = ReferenceChar(code)) {
                ++validPairs;
                EXPECT_EQ(text, Ucs4(*c));
                const std::string back = EncodeCp932(text);
                if (back != code) {
                    ++preferredElsewhere;
                    EXPECT_EQ(back.size(), 2u);
                    EXPECT_EQ(DecodeCp932(back), text);
                }
            } else {
                EXPECT_EQ(text, Kept(static_cast<unsigned char>(first)) + DecodeCp932(code.substr(1)));
                EXPECT_EQ(EncodeCp932(text), code);
            }
        }
    }
    std::set<unsigned> expectedInvalid;
    for (unsigned b = 0; b < 256; ++b)
        if (IsLead(b)) expectedInvalid.insert(b);
    EXPECT_EQ(invalidSingles, expectedInvalid);
    EXPECT_EQ(validPairs, 9604);
    EXPECT_EQ(preferredElsewhere, 398);
}

struct DecodeCase {
    const char* name;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    QString text;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheCharacters) {
    EXPECT_EQ(DecodeCp932(GetParam().bytes), GetParam().text);
    EXPECT_EQ(EncodeCp932(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Decode,
    testing::Values(DecodeCase{"Empty", "", u""_s}, DecodeCase{"BackslashStaysBackslash", "\x5C", u"\\"_s},
                    DecodeCase{"TildeStaysTilde", "\x7E", u"~"_s},
                    DecodeCase{"FullWidthReverseSolidus", "\x81\x5F", u"\uFF3C"_s},
                    DecodeCase{"FullWidthTilde", "\x81\x60", u"\uFF5E"_s},
                    DecodeCase{"HalfWidthKatakanaFirstAndLast", "\xA1\xDF", u"\uFF61\uFF9F"_s},
                    // 日本語 with the speech marker の発言:(
                    DecodeCase{"JapaneseText", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x94\xAD\x8C\xBE:(",
                               u"日本語の発言:("_s},
                    DecodeCase{"UserAreaFirstAndLast", "\xF0\x40\xF9\xFC", u"\uE000\uE757"_s},
                    DecodeCase{"NulIsACharacter", "a\0b"s, u"a\0b"_s},
                    // Not assigned by Shift-JIS: as Windows maps them, both ways.
                    DecodeCase{"UnassignedSingleBytes", "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"_s},
                    // あ is 0x82 0xA0; 0x82 0x20 is a lead byte with a bad second byte.
                    DecodeCase{"BadSecondByteKeepsOnlyTheLead", "\x82\x20\x82\xA0", Kept(0x82) + u" あ"_s},
                    DecodeCase{"UnassignedCode", "\x85\x40", Kept(0x85) + u"@"_s},
                    // 0x81 0x81 is ＝: the second byte of a bad pair may start the next.
                    DecodeCase{"BadPairThenPair", "\x81\x0A\x81\x81", Kept(0x81) + u"\n＝"_s},
                    DecodeCase{"LeadByteAtTheVeryEnd", "A\x82", u"A"_s + Kept(0x82)},
                    DecodeCase{"LeadByteBeforeBreak", "\x82\r\n", Kept(0x82) + u"\r\n"_s}),
    CaseName());

struct EncodeCase {
    const char* name;
    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
    QString text;
    std::string bytes;
};

class Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, WritesTheBytes) { EXPECT_EQ(EncodeCp932(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(Characters, Encode,
                         testing::Values(
                             // Windows' preferred codes for characters with two.
                             EncodeCase{"NecRow13Duplicate", u"≒"_s, "\x81\xE0"},
                             EncodeCase{"NecSelectedIbmExtension", DecodeCp932("\xED\x40"), "\xFA\x5C"},
                             EncodeCase{"IbmExtensionRomanNumeral", DecodeCp932("\xFA\x4A"), "\x87\x54"},
                             EncodeCase{"IbmNotSign", DecodeCp932("\xFA\x54"), "\x81\xCA"},
                             // Characters glibc writes one way only.
                             EncodeCase{"WaveDash", u"\u301C"_s, "\x81\x60"},
                             EncodeCase{"DoubleVerticalLine", u"\u2016"_s, "\x81\x61"},
                             EncodeCase{"MinusSign", u"\u2212"_s, "\x81\x7C"},
                             // Kept bytes come back as the byte, whatever it is.
                             EncodeCase{"KeptBytes", Kept(0x80) + Kept(0x0A) + Kept(0x00), "\x80\x0A\x00"s},
                             // What code page 932 cannot hold.
                             EncodeCase{"ReplacementCharacter", u"a\uFFFDb"_s, "a?b"},
                             EncodeCase{"PastTheUserArea", u"\uE758"_s, "?"},
                             EncodeCase{"EmojiIsOneQuestionMark", u"a\U0001F600b"_s, "a?b"},
                             EncodeCase{"PlaneFifteenPastTheKeptBytes", Ucs4(0xF0100), "?"},
                             EncodeCase{"LoneHighSurrogate", QString(QChar(0xD83D)) + u"a"_s, "?a"},
                             EncodeCase{"LoneLowSurrogate", u"a"_s + QChar(0xDE00), "a?"},
                             EncodeCase{"HighSurrogateAtTheEnd", QString(QChar(0xDB80)), "?"},
                             EncodeCase{"LoneKeptByteHalf", QString(QChar(0xDC41)), "?"}),
                         CaseName());

// One token of a byte string: the longest code the codec takes at pos (a
// valid pair, else one byte), decoded and encoded on its own. The sweep above
// checks every token; this checks that strings are the tokens in a row.
std::size_t TokenLength(const std::string& bytes, std::size_t pos) {
    if (pos + 1 < bytes.size()) {
        const QString pair = DecodeCp932(bytes.substr(pos, 2));
        if (pair.size() == 1) return 2;
    }
    return 1;
}

TEST(Cp932Random, StringsAreTheirCodesInARow) {
    // Bytes drawn so that lead bytes, bad bytes, breaks and NUL come often.
    const std::string pool = "\x81\x82\x88\x9F\xE0\xED\xFA\xFC\x80\xA0\xFD\xFF\r\n\0 A\x40\x7E\xA1\xDF"s;
    std::mt19937 random(932);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& b : bytes) b = random() % 2 ? pool[random() % pool.size()] : static_cast<char>(random() % 256);
        QString expectedText;
        std::string expectedBytes;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t n = TokenLength(bytes, pos);
            const QString token = DecodeCp932(bytes.substr(pos, n));
            expectedText += token;
            expectedBytes += EncodeCp932(token);
            pos += n;
        }
        const QString text = DecodeCp932(bytes);
        ASSERT_EQ(text, expectedText) << "round " << round;
        ASSERT_EQ(EncodeCp932(text), expectedBytes) << "round " << round;
    }
}

TEST(Cp932Into, WritesNoMoreThanTheWorstCase) {
    // Every byte invalid (0x85 0x85 is unassigned): each becomes a surrogate
    // pair, the worst case.
    const std::string bytes(100, '\x85');
    std::u16string buffer(MaxDecodedUnits(bytes.size()) + 1, u'#');
    const char16_t* end = DecodeCp932To(bytes, buffer.data());
    EXPECT_EQ(end, buffer.data() + MaxDecodedUnits(bytes.size()));
    EXPECT_EQ(buffer.back(), u'#');
}

}  // namespace
