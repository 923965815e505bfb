// The loops that turn a log's bytes into the text a pane holds and back
// (Cp932Utf16, Utf8Utf16), as the document runs them for Load and Save:
// whole strings, where Cp932TablesTest checks each code on its own. Every
// byte comes back; every break of a file becomes one '\n' and is saved as
// CR LF.
#include "encoding/Cp932Utf16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "conversion/LineSplit.h"
#include "encoding/Utf8Utf16.h"
#include "tests/support/CaseName.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;

// Bytes through one of the decoding loops, into room for the worst case.
using TDecode = char16_t* (*)(std::string_view, char16_t*, TLineBreaks);
std::u16string Decoded(const std::string& bytes, TDecode decode, TLineBreaks breaks) {
    std::u16string text(MaxDecodedUnits(bytes.size()), u'#');
    text.resize(static_cast<std::size_t>(decode(bytes, text.data(), breaks) - text.data()));
    return text;
}

std::u16string DecodeCp932(const std::string& bytes, TLineBreaks breaks = TLineBreaks::Keep) {
    return Decoded(bytes, DecodeCp932ToUtf16, breaks);
}

std::string EncodeCp932(std::u16string_view text, TLineBreaks breaks = TLineBreaks::Keep) {
    return EncodeUtf16ToCp932(text, breaks);
}

// U+F0000 + byte in UTF-16: how a byte that is not valid is kept.
std::u16string Kept(unsigned char byte) { return {char16_t{0xDB80}, static_cast<char16_t>(0xDC00 + byte)}; }

struct CodeCase {
    const char* name;
    friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    std::u16string text;
};

class Cp932Text : public testing::TestWithParam<CodeCase> {};

TEST_P(Cp932Text, DecodesAndEncodesBack) {
    EXPECT_EQ(DecodeCp932(GetParam().bytes), GetParam().text);
    EXPECT_EQ(EncodeCp932(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Cp932Text,
    testing::Values(CodeCase{"Empty", "", u""},
                    // 日本語 with the speech marker の発言:(
                    CodeCase{"JapaneseText", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x94\xAD\x8C\xBE:(", u"日本語の発言:("},
                    CodeCase{"NulIsACharacter", "a\0b"s, u"a\0b"s},
                    // Not assigned by Shift-JIS: as Windows maps them, both ways.
                    CodeCase{"UnassignedSingleBytes", "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
                    // あ is 0x82 0xA0; 0x82 0x20 is a lead byte with a bad second byte.
                    CodeCase{"BadSecondByteKeepsOnlyTheLead", "\x82\x20\x82\xA0", Kept(0x82) + u" あ"},
                    CodeCase{"UnassignedCode", "\x85\x40", Kept(0x85) + u"@"},
                    // 0x81 0x81 is ＝: the second byte of a bad pair may start the next.
                    CodeCase{"BadPairThenPair", "\x81\x0A\x81\x81", Kept(0x81) + u"\n＝"},
                    CodeCase{"LeadByteAtTheVeryEnd", "A\x82", u"A" + Kept(0x82)},
                    CodeCase{"LeadByteBeforeBreak", "\x82\r\n", Kept(0x82) + u"\r\n"}),
    CaseName());

struct EncodeCase {
    const char* name;
    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
    std::u16string text;
    std::string bytes;
};

class Cp932Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Cp932Encode, WritesTheBytes) { EXPECT_EQ(EncodeCp932(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(Characters, Cp932Encode,
                         testing::Values(
                             // Kept bytes come back as the byte, whatever it is.
                             EncodeCase{"KeptBytes", Kept(0x80) + Kept(0x0A) + Kept(0x00), "\x80\x0A\x00"s},
                             // What code page 932 cannot hold: one "?" a character.
                             EncodeCase{"ReplacementCharacter", u"a\uFFFDb", "a?b"},
                             EncodeCase{"EmojiIsOneQuestionMark", u"a\U0001F600b", "a?b"},
                             EncodeCase{"PlaneFifteenPastTheKeptBytes", u"\U000F0100", "?"},
                             EncodeCase{"LoneHighSurrogate", u"\xD83D"s + u"a", "?a"},
                             EncodeCase{"LoneLowSurrogate", u"a"s + u"\xDE00"s, "a?"},
                             EncodeCase{"HighSurrogateAtTheEnd", u"\xDB80"s, "?"},
                             EncodeCase{"LoneKeptByteHalf", u"\xDC41"s, "?"}),
                         CaseName());

// One token of a byte string: the longest code the decoder takes at pos (a
// valid pair, else one byte). Cp932TablesTest checks every token; this checks
// that strings are their tokens in a row.
std::size_t TokenLength(const std::string& bytes, std::size_t pos) {
    if (pos + 1 < bytes.size() && DecodeCp932(bytes.substr(pos, 2)).size() == 1) return 2;
    return 1;
}

TEST(Cp932Random, StringsAreTheirCodesInARow) {
    // Bytes drawn so that lead bytes, bad bytes, breaks and NUL come often.
    const std::string pool = "\x81\x82\x88\x9F\xE0\xED\xFA\xFC\x80\xA0\xFD\xFF\r\n\0 A\x40\x7E\xA1\xDF"s;
    std::mt19937 random(932);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& b : bytes) b = random() % 2 ? pool[random() % pool.size()] : static_cast<char>(random() % 256);
        std::u16string expectedText;
        std::string expectedBytes;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t n = TokenLength(bytes, pos);
            const std::u16string token = DecodeCp932(bytes.substr(pos, n));
            expectedText += token;
            expectedBytes += EncodeCp932(token);
            pos += n;
        }
        const std::u16string text = DecodeCp932(bytes);
        ASSERT_EQ(text, expectedText) << "round " << round;
        ASSERT_EQ(EncodeCp932(text), expectedBytes) << "round " << round;
    }
}

TEST(Cp932Random, WritesNoMoreThanTheWorstCase) {
    // Every byte invalid (0x85 0x85 is unassigned): each becomes a surrogate
    // pair, the worst case.
    const std::string bytes(100, '\x85');
    std::u16string buffer(MaxDecodedUnits(bytes.size()) + 1, u'#');
    const char16_t* end = DecodeCp932ToUtf16(bytes, buffer.data(), TLineBreaks::Keep);
    EXPECT_EQ(end, buffer.data() + MaxDecodedUnits(bytes.size()));
    EXPECT_EQ(buffer.back(), u'#');
}

// A file (bytes) loaded into a pane (text) and saved again.
using FileCase = CodeCase;

class Cp932File : public testing::TestWithParam<FileCase> {};

TEST_P(Cp932File, EveryBreakBecomesOneNewline) {
    EXPECT_EQ(DecodeCp932(GetParam().bytes, TLineBreaks::Translate), GetParam().text);
}

// The pane's lines, cut at '\n', are the lines the converter reads from the
// file (LineSplit.h): a break at the very end makes no extra line.
TEST_P(Cp932File, PaneLinesAreTheFileLines) {
    const std::u16string pane = DecodeCp932(GetParam().bytes, TLineBreaks::Translate);
    TLineList lines;
    for (std::size_t start = 0; start < pane.size();) {
        const std::size_t end = std::min(pane.find(u'\n', start), pane.size());
        lines.push_back(EncodeCp932(std::u16string_view(pane).substr(start, end - start)));
        start = end + 1;
    }
    EXPECT_EQ(lines, SplitLines(GetParam().bytes));
}

// Saving what was loaded writes the file's lines, each ended by CR LF.
TEST_P(Cp932File, SavedBytesAreTheLinesWithCrLf) {
    std::string expected;
    for (const std::string& line : SplitLines(GetParam().bytes)) expected += line + "\r\n";
    const std::u16string pane = DecodeCp932(GetParam().bytes, TLineBreaks::Translate);
    if (!pane.empty() && pane.back() != u'\n') expected.resize(expected.size() - 2);
    EXPECT_EQ(EncodeCp932(pane, TLineBreaks::Translate), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Cp932File,
    testing::Values(FileCase{"Empty", "", u""}, FileCase{"CrLf", "a\r\nb\r\n", u"a\nb\n"},
                    FileCase{"LfOnly", "a\nb\n", u"a\nb\n"}, FileCase{"CrOnly", "a\rb\r", u"a\nb\n"},
                    FileCase{"Mixed", "a\r\nb\nc\rd", u"a\nb\nc\nd"}, FileCase{"LfCrIsTwoBreaks", "a\n\rb", u"a\n\nb"},
                    FileCase{"CrCrLfIsTwoBreaks", "a\r\r\nb", u"a\n\nb"}, FileCase{"NoBreakAtEnd", "a\r\nb", u"a\nb"},
                    FileCase{"TwoBreaksAtEnd", "a\r\n\r\n", u"a\n\n"}, FileCase{"OnlyABreak", "\r\n", u"\n"},
                    FileCase{"NulDoesNotEndTheText", "a\0b\r\n\0c"s, u"a\0b\n\0c"s},
                    FileCase{"JapaneseLines", Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"),
                             u"太郎の発言:(12:34:56)\n こんにちは\n"},
                    // 0x85 0x85 is unassigned. A lead byte cut off by a break stays a
                    // byte; the break stays a break.
                    FileCase{"BadBytes", "\x85\x85\x82\r\n\x82\n\x82",
                             Kept(0x85) + Kept(0x85) + Kept(0x82) + u"\n" + Kept(0x82) + u"\n" + Kept(0x82)}),
    CaseName());

TEST(Cp932Save, NewlinesBecomeCrLfAndNothingElseChanges) {
    EXPECT_EQ(EncodeCp932(u"a\nb\n", TLineBreaks::Translate), "a\r\nb\r\n");
    EXPECT_EQ(EncodeCp932(u"\n\n", TLineBreaks::Translate), "\r\n\r\n");
    // A stray CR is written as it is; it is not a newline of the pane.
    EXPECT_EQ(EncodeCp932(u"a\rb", TLineBreaks::Translate), "a\rb");
    EXPECT_EQ(EncodeCp932(u"の\0"s + Kept(0x80) + u"\n", TLineBreaks::Translate), "\x82\xCC\0\x80\r\n"s);
}

// UTF-8 pane text: the same breaks and the same promise as code page 932,
// every byte back as it was.
class Utf8File : public testing::TestWithParam<FileCase> {};

TEST_P(Utf8File, LoadsAndSavesEveryByte) {
    const FileCase& c = GetParam();
    EXPECT_EQ(Decoded(c.bytes, DecodeUtf8ToUtf16, TLineBreaks::Translate), c.text);
    std::string saved = c.bytes;
    for (std::size_t at = 0; (at = saved.find_first_of("\r\n", at)) != std::string::npos; at += 2)
        saved.replace(at, saved.compare(at, 2, "\r\n") == 0 ? 2 : 1, "\r\n");
    EXPECT_EQ(EncodeUtf16ToUtf8(c.text, TLineBreaks::Translate), saved);
}

INSTANTIATE_TEST_SUITE_P(Files, Utf8File,
                         testing::Values(FileCase{"Breaks", "a\r\nb\nc\rd", u"a\nb\nc\nd"},
                                         FileCase{"JapaneseAndHalfWidthKana", "太郎の発言:(12:34:56)\r\n ﾊｲ\r\n",
                                                  u"太郎の発言:(12:34:56)\n ﾊｲ\n"},
                                         // 0xFF, a cut-off あ (E3 81) before a break, a lone
                                         // continuation byte, an overlong '/' (C0 AF) and NUL.
                                         FileCase{"BytesThatAreNotUtf8", "\xFF\xE3\x81\r\n\x80\xC0\xAF\0"s,
                                                  Kept(0xFF) + Kept(0xE3) + Kept(0x81) + u"\n" + Kept(0x80) +
                                                      Kept(0xC0) + Kept(0xAF) + u"\0"s}),
                         CaseName());

}  // namespace
