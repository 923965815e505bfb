/*
 * Feeds ConvertLog small logs written in UTF-8, passes them and the expected lines through Sjis,
 * and compares the results byte for byte, since column widths count bytes and not characters.
 * Tables of named cases cover the option combinations and the rules for names, times and widths.
 * The last tests call the two byte-level helpers directly, with raw bytes in place of readable
 * text.
 */
#include "conversion/ConvertLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/NameField.h"
#include "conversion/SpeakerMarker.h"
#include "tests/support/CaseName.h"
#include "tests/support/SampleLog.h"
#include "tests/support/Sjis.h"

namespace {

TLineList SjisLines(const std::vector<std::string>& utf8) {
    TLineList lines;
    for (const auto& line : utf8) lines.push_back(Sjis(line));
    return lines;
}

// In the cases below, index 1, 2 and 3 give a name column of 2, 3 and 4 bytes, and -1 gives none.
// With `shorten` false the width is measured from the names and the index has no effect.
TConvertOptions Options(bool dropTime, bool shorten, int widthIndex, bool tab) {
    TConvertOptions o;
    o.DropTime = dropTime;
    o.ShortenNames = shorten;
    o.WidthIndex = widthIndex;
    o.TabSeparator = tab;
    return o;
}

void ExpectLines(const TLineList& actual, const std::vector<std::string>& expectedUtf8) {
    // A wrong count leaves this helper before the loop could index past the shorter list; the
    // calling test itself goes on.
    ASSERT_EQ(actual.size(), expectedUtf8.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], Sjis(expectedUtf8[i])) << "line " << i << ": [" << FromSjis(actual[i]) << "]";
}

class SampleLog : public testing::TestWithParam<TSampleCase> {};

// The log is the same in every row, so a difference between rows comes from the options alone.
TEST_P(SampleLog, ConvertsToAlignedColumns) {
    const TSampleCase& c = GetParam();
    const TConvertResult result =
        ConvertLog(SjisLines(kSampleLogLines), Options(c.dropTime, c.shortenNames, c.widthIndex, c.tabSeparator));
    EXPECT_FALSE(result.NoData);
    ExpectLines(result.Lines, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Options, SampleLog, testing::ValuesIn(kSampleCases), CaseName());

// An empty input is the case that sets NoData, and the notice then takes the place of converted
// lines.
TEST(ConvertLog, NoInputLinesGivesTheNotice) {
    const TConvertResult result = ConvertLog({}, TConvertOptions{});
    EXPECT_TRUE(result.NoData);
    ExpectLines(result.Lines, {"変換するデータ無し"});
}

// None of these lines starts with a half-width space, so none is a message and nothing comes out.
// NoData stays false all the same: it tells of missing input, not of empty output.
TEST(ConvertLog, SpeakerLinesOnlyGiveNoLines) {
    const TConvertResult result =
        ConvertLog(SjisLines({"太郎の発言:(12:34:56)", "", "\tタブ", "次郎の発言:(12:34:57)"}), TConvertOptions{});
    EXPECT_FALSE(result.NoData);
    EXPECT_TRUE(result.Lines.empty());
}

struct EdgeCase {
    const char* name;
    // GoogleTest finds this through the argument's type and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> input;
    TConvertOptions options;
    std::vector<std::string> expected;
};

class Edge : public testing::TestWithParam<EdgeCase> {};

// Compares the lines only; NoData has its own tests above.
TEST_P(Edge, FollowsTheRules) {
    ExpectLines(ConvertLog(SjisLines(GetParam().input), GetParam().options).Lines, GetParam().expected);
}

// W = 4 (entry "04") and a space separator keep the expectations short.
const TConvertOptions kW4 = Options(true, true, 3, false);
// Keeping the time puts 10 characters between name and separator. A blank name then gives 4
// spaces, "(12:34:56)", the separator and " x" with its own leading space.
const TConvertOptions kW4Time = Options(false, true, 3, false);

// With width 3, "a太郎" is cut after the second byte of 太, so "a太" fills the column exactly. In
// "ab太郎" the third byte is the first half of 太: the name shrinks to "ab" and one more separator,
// here a tab, fills the gap. A measured width is the longest name plus one, so "abcdef" gives 7,
// while a marker in a line starting with a space is not measured. A speaker line shorter than the
// 10 characters of a time is used whole as the time.
INSTANTIATE_TEST_SUITE_P(
    Rules, Edge,
    testing::Values(
        EdgeCase{"MessageBeforeAnySpeakerGetsBlankPrefix", {" a", "ABの発言:(x", " b"}, kW4, {"      a", "AB    b"}},
        EdgeCase{"LaterLinesOfARemarkGetBlankPrefix", {"abの発言:(1", " x", " y"}, kW4, {"ab    x", "      y"}},
        EdgeCase{"LineWithoutMarkerCancelsPendingName", {"abの発言:(1", "no marker", " x"}, kW4, {"      x"}},
        EdgeCase{"EmptyLineCancelsPendingName", {"abの発言:(1", "", " x"}, kW4, {"      x"}},
        EdgeCase{"SecondOfTwoSpeakerLinesWins", {"abの発言:(1", "cdの発言:(2", " x"}, kW4, {"cd    x"}},
        EdgeCase{"MarkerAtStartGivesBlankName", {"の発言:(12:34:56)", " x"}, kW4Time, {"    (12:34:56)  x"}},
        EdgeCase{"OnlyFirstMarkerCounts", {"abの発言:(の発言:(1)", " x"}, Options(true, false, 0, false), {"ab   x"}},
        EdgeCase{"NoEntrySelectedDropTime",
                 {"abの発言:(12:34:56)", " x", " y"},
                 Options(true, true, -1, false),
                 {"  x", "  y"}},
        EdgeCase{"NoEntrySelectedTimeKeptStartsWithTime",
                 {"abの発言:(12:34:56)", " x", " y"},
                 Options(false, true, -1, true),
                 {"(12:34:56)\t x", "          \t y"}},
        EdgeCase{"ShortSpeakerLineIsItsOwnTime", {"の発言:(", " x"}, Options(false, true, 1, false), {"  の発言:(  x"}},
        EdgeCase{"NameExactlyWidthStaysWhole", {"abcdの発言:(1", " x"}, kW4, {"abcd  x"}},
        EdgeCase{"CutOnSecondByteKeepsWholeWidth", {"a太郎の発言:(1", " x"}, Options(true, true, 2, false), {"a太  x"}},
        EdgeCase{"CutOnFirstByteShortensAndAddsSeparator",
                 {"ab太郎の発言:(1", " x"},
                 Options(true, true, 2, true),
                 {"ab\t\t x"}},
        EdgeCase{"TabOrFullWidthSpaceStartsSpeakerLine", {"\t x", "　 y"}, kW4, {}},
        EdgeCase{"MeasuredWidthIsOneMoreThanLongestName",
                 {"abcの発言:(1", " x", "abcdefの発言:(2", " y", " z の発言:(not a speaker"},
                 Options(true, false, 0, false),
                 {"abc      x", "abcdef   y", "         z の発言:(not a speaker"}},
        EdgeCase{"MeasuredWidthZeroWithoutMarkers", {"plain", " x"}, Options(true, false, 5, true), {"\t x"}}),
    CaseName());

TEST(FindSpeechMarker, IgnoresCharacterBoundaries) {
    // 0x82 0xCC starts a marker even when 0x82 is the second byte of a
    // double-byte character before it.
    const std::string line = std::string("\x81\x82\xCC\x94\xAD\x8C\xBE:(", 9);
    // Positions count from 1, which leaves 0 free for "not found": the marker starts at offset 1
    // here, hence 2.
    EXPECT_EQ(FindSpeechMarker(line), 2u);
    // The marker has 8 bytes; with its last one missing there is no match.
    EXPECT_EQ(FindSpeechMarker(std::string(kSpeechMarker).substr(0, 7)), 0u);
    EXPECT_EQ(FindSpeechMarker(""), 0u);
}

struct LeadCase {
    const char* name;
    friend void PrintTo(const LeadCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    // Counted from 1, so k = 1 asks about the first byte of `text`.
    std::size_t k;
    bool expected;
};

class LeadByte : public testing::TestWithParam<LeadCase> {};

// A byte from the lead set can also be a second byte, so the unbroken run of such bytes before it
// decides. Of five 0x82 bytes the fifth has four before it, which form two pairs, so it is a lead;
// of four, the last has three before it and completes a pair.
TEST_P(LeadByte, CountsTheRunBeforeK) { EXPECT_EQ(IsLeadByteAt(GetParam().text, GetParam().k), GetParam().expected); }

// 0x82, 0xE0 and 0xFC belong to the lead set, 0xA0, 0xB1 and 0xFD do not. A byte outside the set
// ends the run: after "a" or the single-byte 0xB1 the count starts again at zero, so the next 0x82
// is a lead. A position beyond the text gives false.
INSTANTIATE_TEST_SUITE_P(Runs, LeadByte,
                         testing::Values(LeadCase{"AsciiIsNotLead", "abc", 2, false},
                                         LeadCase{"LeadAtStart", "\x82\xA0", 1, true},
                                         LeadCase{"TrailAfterLead", "\x82\xA0", 2, false},
                                         LeadCase{"TrailInLeadSetAfterLead", "\x82\x82", 2, false},  // "ぃ"-like pair
                                         LeadCase{"EvenRunThenLead", "\x82\x82\x82\x82\x82", 5, true},
                                         LeadCase{"OddRunThenLead", "\x82\x82\x82\x82", 4, false},
                                         LeadCase{"RunStopsAtAscii",
                                                  "\x82\x82"
                                                  "a"
                                                  "\x82\x82",
                                                  4, true},
                                         LeadCase{"HalfWidthKanaIsSingle", "\xB1\x82\xA0", 2, true},  // ｱ then あ
                                         LeadCase{"UpperLeadRange", "\xE0\x40\xFC\x40", 3, true},
                                         LeadCase{"NotInLeadSet", "\xA0\xFD", 2, false},
                                         LeadCase{"OutOfRangeIsFalse", "\x82", 2, false}),
                         CaseName());

}  // namespace
