/*
 * Checks how many columns characters and UTF-8 text take, then how text is cut to a width from its
 * start or its end, and how the name and time fields are made from those cuts. Tables of cases run
 * through one parameterized body per suite, while plain tests sweep all of code page 932 or pin a
 * single fact. Sizes and offsets into text are in bytes and widths are in columns, so the two must
 * not be mixed. The cases share no state and can run in any order.
 */
#include "encoding/Columns.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/Cp932Tables.h"
#include "encoding/Utf8.h"
#include "tests/support/CaseName.h"
#include "tests/support/Cp932Codes.h"

namespace {

using namespace std::string_literals;

struct CharCase {
    std::string name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the name for a failing
    // case. Without it the struct would be dumped as raw bytes, which for a std::string can
    // include addresses that change between runs.
    friend void PrintTo(const CharCase& value, std::ostream* os) { *os << value.name; }
    char32_t c;
    unsigned columns;
};

// The instantiated cases run as Characters/CharWidth, while the plain tests below are in the suite
// CharWidth, so a filter of CharWidth.* selects just the plain ones.
class CharWidth : public testing::TestWithParam<CharCase> {};

TEST_P(CharWidth, Columns) { EXPECT_EQ(CharColumns(GetParam().c), GetParam().columns); }

// The one-way characters show why byte counts can't be used for them: U+2212 is written as 0x817C,
// two bytes, but takes 1 column, and U+00A5 is written as 0x5C, one byte, but takes 2.
INSTANTIATE_TEST_SUITE_P(
    Characters, CharWidth,
    testing::Values(
        // Code page 932 decides where it holds the character: as many columns
        // as bytes, whatever Unicode's East Asian Width says.
        CharCase{"Nul", U'\0', 1}, CharCase{"Tab", U'\t', 1}, CharCase{"Ascii", U'A', 1},
        CharCase{"WhiteCircleAmbiguous", U'\u25CB', 2}, CharCase{"CircledOneAmbiguous", U'\u2460', 2},
        CharCase{"SectionSignAmbiguous", U'\u00A7', 2}, CharCase{"BoxDrawingAmbiguous", U'\u2500', 2},
        CharCase{"CyrillicA", U'\u0410', 2}, CharCase{"GreekAlpha", U'\u03B1', 2},
        CharCase{"HalfWidthKatakana", U'\uFF71', 1}, CharCase{"HiraganaA", U'\u3042', 2},
        CharCase{"IdeographicSpace", U'\u3000', 2}, CharCase{"FullWidthTilde", U'\uFF5E', 2},
        CharCase{"UserArea", U'\uE000', 2}, CharCase{"C1ControlAsWindows", U'\u0080', 1},
        CharCase{"PrivateUseAsWindows", U'\uF8F0', 1},
        // Held one way only (the code reads back as another character): the
        // width the panes' font draws, not the code's bytes.
        CharCase{"MinusSignWrittenAsFullWidth", U'\u2212', 1}, CharCase{"YenWrittenAsBackslash", U'\u00A5', 2},
        CharCase{"OverlineWrittenAsTilde", U'\u203E', 2}, CharCase{"WaveDashWrittenOneWay", U'\u301C', 2},
        // Everything else: Unicode's widths.
        CharCase{"EAcute", U'\u00E9', 1}, CharCase{"HangulSyllable", U'\uD55C', 2}, CharCase{"Emoji", U'\U0001F600', 2},
        CharCase{"CjkExtensionB", U'\U00020000', 2}, CharCase{"UnassignedPlane3", U'\U0003FFFD', 2},
        CharCase{"Plane2Noncharacter", U'\U0002FFFE', 1}, CharCase{"FullWidthFormOutsideCp932", U'\uFFE8', 1},
        CharCase{"FullWidthWonSign", U'\uFFE6', 2}, CharCase{"CombiningAcute", U'\u0301', 0},
        CharCase{"EnclosingCircle", U'\u20DD', 0}, CharCase{"ZeroWidthSpace", U'\u200B', 0},
        CharCase{"RightToLeftMark", U'\u200F', 0}, CharCase{"WordJoiner", U'\u2060', 0},
        CharCase{"ByteOrderMark", U'\uFEFF', 0}, CharCase{"VariationSelector16", U'\uFE0F', 0},
        CharCase{"VariationSelector17", U'\U000E0100', 0}, CharCase{"CombiningVoicedMark", U'\u3099', 0},
        CharCase{"HangulMedialVowel", U'\u1161', 0}, CharCase{"C1Control", U'\u0085', 1},
        CharCase{"KeptBytePlane", U'\U000F0041', 1}, CharCase{"ReplacementCharacter", U'\uFFFD', 1}),
    CaseName());

// Every character code page 932 holds takes exactly as many columns as its
// bytes, so a code page 932 log lines up as it always has.
TEST(CharWidth, EveryCp932CharacterTakesItsBytes) {
    // Counts the codes really compared, so that a decoder rejecting everything can't let the loops
    // pass without checking anything.
    int checked = 0;
    for (unsigned first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        // A lead byte alone is not valid and is skipped here; its characters come in the second
        // loop.
        if (const TCp932Char c = DecodeCp932Char(single, 0); c.Valid) {
            EXPECT_EQ(CharColumns(c.Char), 1u) << "byte " << first;
            ++checked;
        }
    }
    for (const std::string& code : DoubleByteCodes()) {
        // A pair that is not a valid code decodes as its first byte alone with Size 1, so Size
        // must be 2 before the character stands for the whole pair.
        if (const TCp932Char c = DecodeCp932Char(code, 0); c.Valid && c.Size == 2) {
            // The bytes go through unsigned char because plain char can be signed, and 0x81 would
            // then turn negative and spoil the printed code. Bytes 81 40 print as 8140.
            EXPECT_EQ(CharColumns(c.Char), 2u)
                << std::hex << "code "
                << (static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]));
            ++checked;
        }
    }
    // 196 is the 256 single bytes less the 60 lead bytes (31 from 0x81 to 0x9F, 29 from 0xE0 to
    // 0xFC). 9604 counts codes, not distinct characters: a character with two codes is checked
    // twice.
    EXPECT_EQ(checked, 196 + 9604);
}

// Pins the version the expected widths belong to. A table made from another Unicode version fails
// here first, a sign to go through the width cases again.
TEST(CharWidth, TableNamesItsUnicodeVersion) { EXPECT_STREQ(UnicodeWidthVersion(), "15.0.0"); }

struct TextCase {
    std::string name;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::size_t columns;
};

class TextWidth : public testing::TestWithParam<TextCase> {};

TEST_P(TextWidth, Columns) { EXPECT_EQ(Utf8Columns(GetParam().text), GetParam().columns); }

// In InvalidBytesCountOne the bytes E3 81 begin a three-byte sequence that z breaks off, so they
// count 1 each: a, 80, FF, E3, 81, z make 6. NulCounts needs the s suffix, since a plain literal
// would end at the NUL and leave just "a".
INSTANTIATE_TEST_SUITE_P(Texts, TextWidth,
                         testing::Values(TextCase{"Empty", "", 0}, TextCase{"Ascii", "taro", 4},
                                         TextCase{"Japanese", "太郎", 4}, TextCase{"HalfWidthKatakana", "ﾀﾛｳ", 3},
                                         TextCase{"CombiningMark", "e\u0301", 1},
                                         TextCase{"EmojiWithVariationSelector", "\u2764\uFE0F", 1},
                                         TextCase{"InvalidBytesCountOne", "a\x80\xFF\xE3\x81z", 6},
                                         // の in code page 932: two bytes that are not UTF-8.
                                         TextCase{"Cp932BytesCountOneEach", "\x82\xCC", 2},
                                         TextCase{"NulCounts", "a\0b"s, 3}),
                         CaseName());

struct CutCase {
    std::string name;
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::size_t width;
    std::string kept;
    std::size_t columns;
    // True when a two-column character would cross the width. The kept text then falls one column
    // short, as with width 5 giving 4 columns, and a caller has that column to fill.
    bool split;
};

class Cut : public testing::TestWithParam<CutCase> {};

TEST_P(Cut, KeepsWholeClusters) {
    const CutCase& c = GetParam();
    const TColumnCut cut = CutToColumns(c.text, c.width);
    // Bytes is an offset into the UTF-8 text; comparing the prefix it marks shows readable text on
    // failure.
    EXPECT_EQ(c.text.substr(0, cut.Bytes), c.kept);
    EXPECT_EQ(cut.Columns, c.columns);
    EXPECT_EQ(cut.Split, c.split);
}

// In MarksOfACutCharacterGoWithIt, a and b use 2 of 3 columns and the next character would end at
// 4, so it is dropped together with its mark. Width 0 keeps nothing and is no split, even before a
// two-column character. The half-width voiced mark, unlike U+3099, has a column of its own.
INSTANTIATE_TEST_SUITE_P(
    Names, Cut,
    testing::Values(CutCase{"NarrowerKeepsAll", "太郎", 12, "太郎", 4, false},
                    CutCase{"ExactlyTheWidth", "太郎", 4, "太郎", 4, false},
                    CutCase{"CutAfterAWholeCharacter", "ながいなまえ", 4, "なが", 4, false},
                    CutCase{"TwoColumnCharacterCrossesTheWidth", "ながいなまえ", 5, "なが", 4, true},
                    CutCase{"WidthOneBeforeATwoColumnCharacter", "な", 1, "", 0, true},
                    CutCase{"WidthZeroKeepsNothing", "太郎", 0, "", 0, false},
                    CutCase{"WidthZeroKeepsNoMarksEither", "\u0301a", 0, "", 0, false},
                    CutCase{"MarksStayWithTheirBase", "e\u0301\u0302x", 1, "e\u0301\u0302", 1, false},
                    CutCase{"MarksOfACutCharacterGoWithIt", "ab\u304B\u3099", 3, "ab", 2, true},
                    CutCase{"LeadingMarksTakeNoColumn", "\u0301ab", 1, "\u0301a", 1, false},
                    CutCase{"ZeroWidthSpaceJoinsTheCharacterBefore", "a\u200Bb", 1, "a\u200B", 1, false},
                    CutCase{"InvalidBytesAreOneColumnEach",
                            "\x82\xCC"
                            "A",
                            2, "\x82\xCC", 2, false},
                    CutCase{"InvalidByteCarriesTheMarkAfterIt",
                            "\x82\xCC\x94"
                            "A",
                            1, "\x82\xCC\x94", 1, false},
                    CutCase{"EmojiCrossesTheWidth", "a\U0001F600", 2, "a", 1, true},
                    CutCase{"HalfWidthKatakanaOneEach", "ﾅｶﾞｲ", 3, "ﾅｶﾞ", 3, false}),
    CaseName());

struct TailCase {
    std::string name;
    friend void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    // The width asked for, not the width found as in CutCase.
    std::size_t columns;
    std::string tail;
    bool split;
};

class Tail : public testing::TestWithParam<TailCase> {};

TEST_P(Tail, TakesWholeClustersFromTheEnd) {
    const TailCase& c = GetParam();
    const TColumnTail tail = LastColumns(c.text, c.columns);
    // From is the byte offset where the tail begins. It may equal the text's size, which gives an
    // empty tail, but a larger value makes substr throw.
    EXPECT_EQ(c.text.substr(tail.From), c.tail);
    EXPECT_EQ(tail.Split, c.split);
}

// In TwoColumnCharacterStraddles the last two characters take 4 of 5 columns and a third would
// make 6, so it stays out and Split is set. A mark whose base is left out is left out too, though
// it would take no column.
INSTANTIATE_TEST_SUITE_P(
    Lines, Tail,
    testing::Values(TailCase{"Time", "太郎の発言:(12:34:56)", 10, "(12:34:56)", false},
                    TailCase{"ShorterThanTheWidth", "の発言:(", 10, "の発言:(", false},
                    TailCase{"Empty", "", 10, "", false},
                    TailCase{"TwoColumnCharacterStraddles", "あいうえおか", 5, "おか", true},
                    TailCase{"EndsOnACharacter", "あいうえおか", 4, "おか", false},
                    TailCase{"MarksComeWithTheirBase", "ab\u304B\u3099c", 3, "\u304B\u3099c", false},
                    TailCase{"MarksOfAStraddlingCharacterAreLeftOut", "\u304B\u3099c", 2, "c", true},
                    TailCase{"OnlyMarks", "\u0301\u0302", 1, "\u0301\u0302", false},
                    // CC 94 is U+0314, a combining mark: it goes with the byte before it.
                    TailCase{"InvalidByteCarriesTheMarkAfterIt", "ab\x82\xCC\x94", 2, "b\x82\xCC\x94", false},
                    TailCase{"InvalidBytesOneColumnEach", "ab\x82\xCC", 2, "\x82\xCC", false}),
    CaseName());

// The rows of the sample log's worked example, in UTF-8.
struct FieldCase {
    std::string name;
    friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
    std::string line;
    std::size_t width;
    // Fills the one column left when a two-column character is cut; ordinary padding is spaces,
    // even when this is a tab.
    char separator;
    std::string field;
};

class NameField : public testing::TestWithParam<FieldCase> {};

TEST_P(NameField, AsTheCodePage932Rule) {
    const FieldCase& c = GetParam();
    // The name is what stands before the marker, so a row's line must contain it: find would
    // otherwise return npos and the whole line would become the name.
    const std::string name = c.line.substr(0, c.line.find("の発言:("));
    std::string field;
    AppendUtf8NameField(field, name, c.width, c.separator);
    EXPECT_EQ(field, c.field);
}

// PaddedToTwelve adds 8 spaces to a 4-column name. At width 11, five characters take 10 columns
// and the sixth would end at 12, so the separator takes column 11.
INSTANTIATE_TEST_SUITE_P(SampleLog, NameField,
                         testing::Values(FieldCase{"PaddedToTwelve", "太郎の発言:(12:34:56)", 12, '\t', "太郎        "},
                                         FieldCase{"CutToTwelve", "ながいなまえのひとの発言:(12:35:01)", 12, '\t',
                                                   "ながいなまえ"},
                                         FieldCase{"CutBeforeDoubleWidthSpace", "ながいなまえのひとの発言:(12:35:01)",
                                                   11, ' ', "ながいなま "},
                                         FieldCase{"CutBeforeDoubleWidthTab", "ながいなまえのひとの発言:(12:35:01)", 11,
                                                   '\t', "ながいなま\t"},
                                         FieldCase{"ExactlyTheWidthStaysWhole", "太郎の発言:(1)", 4, '\t', "太郎"},
                                         FieldCase{"EmptyNamePadded", "の発言:(1)", 3, '\t', "   "},
                                         FieldCase{"NoColumn", "太郎の発言:(1)", 0, '\t', ""}),
                         CaseName());

TEST(TimeField, LastTenColumnsOrASpaceForAHalf) {
    // The function appends, so a new string per call keeps one line's field out of the next.
    const auto time = [](const std::string& line) {
        std::string field;
        AppendUtf8TimeField(field, line);
        return field;
    };
    EXPECT_EQ(time("太郎の発言:(12:34:56)"), "(12:34:56)");
    // The line has 8 columns, fewer than ten, and comes back whole without padding.
    EXPECT_EQ(time("の発言:("), "の発言:(");
    // From the end, "(1234)" takes 6 columns, the colon makes 7 and the next character 9; one more
    // would make 11, so a space brings the field to ten.
    EXPECT_EQ(time("太郎の発言:(1234)"), " 言:(1234)");  // 発 straddles the field's start
    // One more digit makes the same characters fill exactly ten columns, so no space is added.
    EXPECT_EQ(time("太郎の発言:(12345)"), "言:(12345)");
}

}  // namespace
