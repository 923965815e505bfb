/*
 * Checks conversion between code page 932 and UTF-8 in both directions, by the bytes written and
 * by the count of replacements. Two parameterised suites compare the whole-string functions with
 * tables of cases, one suite for each direction. A round trip then sends the valid codes of the
 * code page to UTF-8 and back, with an outside reference for the first half. Last, random texts go
 * piece by piece through the incremental converters, which must match the whole-string functions
 * once Finish has been called.
 */
#include "encoding/Transcode.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "encoding/Cp932Tables.h"
#include "tests/support/CaseName.h"
#include "tests/support/Cp932Codes.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Both suites share this type, so the fixture decides which encoding each string is in. The
// strings carry their length, so a case may hold NUL if its literal has the s suffix.
struct TranscodeCase {
    std::string name;
    friend void PrintTo(const TranscodeCase& c, std::ostream* os) { *os << c.name; }
    std::string in;
    std::string out;
    // Kept apart from the output because a "?" there may be genuine: "?" gives "?" with 0, while
    // an accented letter and an emoji give two with a count of 2.
    std::size_t replaced;
};

class ToUtf8 : public testing::TestWithParam<TranscodeCase> {};

TEST_P(ToUtf8, WritesUtf8) {
    const TTranscoded result = TranscodeCp932ToUtf8(GetParam().in);
    EXPECT_EQ(result.Bytes, GetParam().out);
    EXPECT_EQ(result.Replaced, GetParam().replaced);
}

// A failed pair uses up its first byte only. In 85 40 the 85 becomes U+FFFD and 40 is read afresh
// as "@", so the count is 1.
INSTANTIATE_TEST_SUITE_P(Cp932, ToUtf8,
                         testing::Values(TranscodeCase{"Empty", "", "", 0},
                                         TranscodeCase{"Log", Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"),
                                                       "太郎の発言:(12:34:56)\r\n こんにちは\r\n", 0},
                                         TranscodeCase{"HalfWidthKatakanaAndBackslash", "\xB1\\", "ｱ\\", 0},
                                         TranscodeCase{"NulIsACharacter", "a\0b"s, "a\0b"s, 0},
                                         // The single bytes Shift-JIS leaves unassigned, as Windows maps them.
                                         TranscodeCase{"UnassignedSingleBytes", "\x80\xA0\xFD\xFE\xFF",
                                                       "\u0080\uF8F0\uF8F1\uF8F2\uF8F3", 0},
                                         // 0x82 0x20: a lead byte with a bad second byte keeps only itself.
                                         TranscodeCase{"BadSecondByte", "\x82\x20\x82\xA0", kReplacement + " あ", 1},
                                         TranscodeCase{"UnassignedCode", "\x85\x40", kReplacement + "@", 1},
                                         TranscodeCase{"LeadByteAtTheEnd", "A\x82", "A" + kReplacement, 1}),
                         CaseName());

class ToCp932 : public testing::TestWithParam<TranscodeCase> {};

TEST_P(ToCp932, WritesCp932) {
    const TTranscoded result = TranscodeUtf8ToCp932(GetParam().in);
    EXPECT_EQ(result.Bytes, GetParam().out);
    EXPECT_EQ(result.Replaced, GetParam().replaced);
}

// Valid UTF-8 is counted by character, invalid UTF-8 by byte: U+AC00 has three bytes but gives one
// "?", while the cut-off E3 81 gives two. A byte order mark is not stripped; it counts as a
// character the code page lacks.
INSTANTIATE_TEST_SUITE_P(Utf8, ToCp932,
                         testing::Values(TranscodeCase{"Empty", "", "", 0},
                                         TranscodeCase{"Log", "太郎の発言:(12:34:56)\r\n こんにちは\r\n",
                                                       Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"), 0},
                                         TranscodeCase{"QuestionMarkIsNotCounted", "?", "?", 0},
                                         TranscodeCase{"NecRow13Duplicate", "≒", "\x81\xE0", 0},
                                         TranscodeCase{"NecSelectedIbmExtension", "纊", "\xFA\x5C", 0},
                                         TranscodeCase{"WaveDash", "\u301C", "\x81\x60", 0},
                                         TranscodeCase{"UnassignedSingleBytes", "\u0080\uF8F0\uF8F1\uF8F2\uF8F3",
                                                       "\x80\xA0\xFD\xFE\xFF", 0},
                                         TranscodeCase{"NotInCp932", "caf\u00E9 \U0001F600", "caf? ?", 2},
                                         TranscodeCase{"ThreeByteCharactersNotInCp932", "\uAC00\uD55C\u3099", "???", 3},
                                         // In UTF-8 text U+F0041 is a character, not a kept byte.
                                         TranscodeCase{"KeptBytePlaneIsACharacter", "\U000F0041", "?", 1},
                                         TranscodeCase{"InvalidBytesEachOne",
                                                       "a\x80\xFF"
                                                       "b",
                                                       "a??b", 2},
                                         TranscodeCase{"CutOffAtTheEnd", "a\xE3\x81", "a??", 2},
                                         TranscodeCase{"Cp932BytesInUtf8", "\x82\xCC", "??", 2},
                                         TranscodeCase{"ByteOrderMark",
                                                       "\xEF\xBB\xBF"
                                                       "a",
                                                       "?a", 1}),
                         CaseName());

// Every character code page 932 holds goes to UTF-8 and back unchanged, but
// for the 398 second codes, which come back as Windows' preferred code.
TEST(Transcode, EveryCp932CharacterRoundTrips) {
    // glibc, the reference, has no character for the single bytes Shift-JIS
    // leaves unassigned: they come last, as Windows maps them.
    const std::string unassigned = "\x80\xA0\xFD\xFE\xFF";
    std::string all;
    for (unsigned first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        // A lead byte alone is not valid, so it drops out here and enters only as part of a pair.
        if (DecodeCp932Char(single, 0).Valid && unassigned.find(single) == std::string::npos) all += single;
    }
    for (const std::string& code : DoubleByteCodes())
        if (DecodeCp932Char(code, 0).Valid) all += code;
    // Must run before the unassigned bytes are appended, since the reference cannot convert them.
    const std::optional<std::string> reference = Cp932ToUtf8(all);
    ASSERT_TRUE(reference);
    all += unassigned;
    const TTranscoded utf8 = TranscodeCp932ToUtf8(all);
    EXPECT_EQ(utf8.Replaced, 0u);
    EXPECT_TRUE(utf8.Bytes == *reference + "\u0080\uF8F0\uF8F1\uF8F2\uF8F3");
    const TTranscoded back = TranscodeUtf8ToCp932(utf8.Bytes);
    EXPECT_EQ(back.Replaced, 0u);
    // Fatal on failure, because the loop below compares both strings at the same offsets.
    ASSERT_EQ(back.Bytes.size(), all.size());
    std::vector<std::string> changed;
    for (std::size_t at = 0; at < all.size();) {
        // The lead byte alone gives the size, which holds because only valid codes went into the
        // string.
        const std::size_t size = IsCp932Lead(static_cast<unsigned char>(all[at])) ? 2 : 1;
        if (back.Bytes.compare(at, size, all, at, size) != 0) {
            changed.push_back(all.substr(at, size));
            EXPECT_EQ(size, 2u) << "single byte " << static_cast<unsigned>(static_cast<unsigned char>(all[at]));
        }
        at += size;
    }
    EXPECT_EQ(changed.size(), 398u);
    // Order matters too: the changed codes are gathered in the order DoubleByteCodes gave them.
    EXPECT_EQ(changed, Cp932SecondCodes());
}

// A text cut into pieces anywhere, a character too, gives what the whole
// text gives.
TEST(Transcode, PiecesGiveWhatTheWholeGives) {
    // Mixes pieces of both encodings, such as 82 A0 (あ in code page 932) and E3 81 82 (あ in
    // UTF-8), so that characters are often whole, cut or broken.
    const std::string pool = "\x81\x82\xA0\xE3\x81\x82\xF0\x9F\x98\x80\xC3\xA9\x80\xFF\xED\x40 A\0"s;
    // The fixed seed gives the same texts on every run, so a reported round can be repeated.
    std::mt19937 random(932);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 30, '\0');
        for (char& b : text) b = random() % 3 ? pool[random() % pool.size()] : static_cast<char>(random() % 256);
        const TTranscoded wholeUtf8 = TranscodeCp932ToUtf8(text);
        const TTranscoded wholeCp932 = TranscodeUtf8ToCp932(text);
        TCp932ToUtf8 toUtf8;
        TUtf8ToCp932 toCp932;
        std::string utf8;
        std::string cp932;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = random() % 5;  // empty pieces too
            toUtf8.Take(std::string_view(text).substr(at, n), utf8);
            toCp932.Take(std::string_view(text).substr(at, n), cp932);
            // This may step past the end, as substr shortens the last piece: with 6 bytes, at 4
            // and n 4, two bytes are taken and 8 ends the loop.
            at += n;
        }
        // A character still incomplete after the last piece is settled only here. For "A" and 82
        // the U+FFFD would otherwise be missing, so the counts are read afterwards.
        toUtf8.Finish(utf8);
        toCp932.Finish(cp932);
        ASSERT_EQ(utf8, wholeUtf8.Bytes) << "round " << round;
        ASSERT_EQ(toUtf8.Replaced(), wholeUtf8.Replaced) << "round " << round;
        ASSERT_EQ(cp932, wholeCp932.Bytes) << "round " << round;
        ASSERT_EQ(toCp932.Replaced(), wholeCp932.Replaced) << "round " << round;
    }
}

}  // namespace
