/*
 * Checks the name width measurement, which gives one more than the byte length of the longest
 * speaker name in a text, or 0 when no line yields a name. Each text is measured in one call, line
 * by line, and in pieces fed to one measure object whose Finish gives the result. A table of cases
 * pins the expected widths by hand. A randomized test then uses the line-by-line result as its
 * reference, so that reference is itself held to the table's fixed numbers.
 */
#include "conversion/NameWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "conversion/LineSplit.h"
#include "conversion/SpeakerMarker.h"
#include "tests/support/CaseName.h"
#include "tests/support/Sjis.h"

namespace {

const std::string kMarker(kSpeechMarker);  // の発言:(

// The width as the engine measures it line by line.
std::size_t LineByLine(std::string_view text) {
    // Starts at 0, which stays the result for an empty text and for one whose lines all measure 0.
    std::size_t width = 0;
    ForEachLine(text, [&width](std::string_view line) { width = std::max(width, MeasureLine(line)); });
    return width;
}

// The text handed over in pieces of the given sizes (cycled), each a fresh
// copy that is gone after its call, so that nothing of one piece can be
// looked at again with the next.
std::size_t InPieces(const std::string& text, const std::vector<std::size_t>& pieces) {
    // One measure object takes all the pieces, so a marker or a CR LF split between two calls has
    // to be carried over inside it. An empty text makes no Take call at all, and Finish must still
    // give 0.
    TNameWidthMeasure measure;
    for (std::size_t i = 0, at = 0; at < text.size(); ++i) {
        // The list must not be empty and its sizes must not be 0: the modulo needs a nonzero
        // divisor, and an empty piece would leave the position where it was.
        const std::string piece = text.substr(at, pieces[i % pieces.size()]);
        measure.Take(piece);
        // Advances by the real piece size, since substr shortens the last one: 9 bytes with sizes
        // 7, 1, 3 go over as 7, 1 and 1.
        at += piece.size();
    }
    return measure.Finish();
}

struct WidthCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::size_t width;
};

class NameWidth : public testing::TestWithParam<WidthCase> {};

// Pieces of one byte put a boundary inside every marker and every CR LF. In the 7, 1, 3 cycle no
// piece can hold the 8-byte marker whole either, but boundaries fall at changing places in it.
TEST_P(NameWidth, IsOneMoreThanTheLongestName) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(MeasureNameWidth(c.text), c.width);
    EXPECT_EQ(LineByLine(c.text), c.width);
    EXPECT_EQ(InPieces(c.text, {1}), c.width);
    EXPECT_EQ(InPieces(c.text, {7, 1, 3}), c.width);
}

const std::string kLong(40, 'x');  // longer than the measure looks back in one step

// Widths count bytes, not characters: the six two-byte characters of ながいなまえ make 12, so 13 is
// expected. In MarkerBytesInName a false start of 7 bytes precedes the real marker, giving 8.
// Texts with a NUL inside need an explicit length, because construction from a plain literal would
// stop at it.
INSTANTIATE_TEST_SUITE_P(Texts, NameWidth,
                         testing::Values(WidthCase{"Empty", "", 0}, WidthCase{"NoMarker", "abc\r\n def\r\n", 0},
                                         // 太郎 is 4 bytes
                                         WidthCase{"OneLineWithoutBreak", Sjis("太郎の発言:(12:00:00)"), 5},
                                         WidthCase{"LongestOfSeveral",
                                                   Sjis("太郎の発言:(1)\r\n 本文\r\nながいなまえの発言:(2)\r\nx"
                                                        "の発言:(3)"),
                                                   13},
                                         WidthCase{"MarkerAtLineStart", " a\r\n" + kMarker, 1},
                                         WidthCase{"MarkerAtTextStart", kMarker + "\r\n", 1},
                                         WidthCase{"OnlyTheFirstMarkerOfALine", "a" + kMarker + kLong + kMarker, 2},
                                         WidthCase{"OnlyTheFirstMarkerOfALineAfterABreak",
                                                   kLong + kMarker + "\r\nab" + kMarker + kLong + kLong + kMarker, 41},
                                         WidthCase{"MessageLineIgnored", "a" + kMarker + "\r\n " + kLong + kMarker, 2},
                                         WidthCase{"MessageLineAfterLoneCr", "a" + kMarker + "\r " + kLong + kMarker,
                                                   2},
                                         WidthCase{"SpeakerLineAfterLoneCr", "a" + kMarker + "\rbcd" + kMarker, 4},
                                         WidthCase{"SpeakerLineAfterLoneCrPastALongLine", kLong + "\rab" + kMarker, 3},
                                         WidthCase{"SpeakerLineAfterLfCr", "a\n\rbcd" + kMarker, 4},
                                         WidthCase{"LeadingSpaceOfTheLineBeforeDoesNotCount", " a\r\nbcd" + kMarker, 4},
                                         WidthCase{"NameLongerThanOneStepBack", "a\r\n" + kLong + kMarker, 41},
                                         WidthCase{"NameLongerThanOneStepBackNoBreak", kLong + kLong + kMarker, 81},
                                         WidthCase{"MarkerCutByABreak",
                                                   std::string("\x82\xCC\x94\xAD\x8C\xBE:\r\n(", 10) + "\r\n" +
                                                       std::string("\x82\xCC\x94\r\n\xAD\x8C\xBE:(", 10),
                                                   0},
                                         WidthCase{"MarkerWithoutItsLastByteAtTheEnd", "ab" + kMarker.substr(0, 7), 0},
                                         WidthCase{"NulInName", std::string("a\0b", 3) + kMarker, 4},
                                         // the marker's own bytes as the name: \x82\xCC\x94\xAD\x8C\xBE is の発言
                                         WidthCase{"MarkerBytesInName", kMarker.substr(0, 6) + ":" + kMarker, 8},
                                         WidthCase{"RunOfLeadBytes", "\x81\x81\x81\x81\x81" + kMarker, 6}),
                         CaseName{});

// Random texts made of the pieces the rules turn on, including long names
// and markers at the start, twice, cut by breaks and in message lines.
std::string RandomText(std::mt19937& random) {
    // Entries listed twice are drawn twice as often. Fragments can also join up: the marker's
    // first 7 bytes followed by "(" form a whole marker.
    static const std::vector<std::string> pieces = {
        kMarker,
        kMarker,
        kMarker.substr(0, 7),
        kMarker.substr(6),
        kMarker.substr(0, 3),
        ":",
        "(",
        "\r",
        "\n",
        "\r\n",
        "\r\n",
        " ",
        "  ",
        std::string(1, '\0'),
        "\x82",
        "\x81\x81\x81",
        "\xE0\xFC",
        "a",
        "abc",
        kLong,
        std::string(100, 'y'),
    };
    // A count of 0 is possible, so empty texts occur too.
    std::uniform_int_distribution<std::size_t> count(0, 40), pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = count(random); n > 0; --n) text += pieces[pick(random)];
    return text;
}

TEST(NameWidthDifferential, AgreesWithTheLineByLineMeasure) {
    // The fixed seed makes a failing index repeatable with the same standard library; the
    // distributions' results may differ between libraries.
    std::mt19937 random(20240611);
    // Starts at 1 because a piece size of 0 would keep InPieces from moving on.
    std::uniform_int_distribution<std::size_t> pieceSize(1, 64);
    for (int i = 0; i < 5000; ++i) {
        const std::string text = RandomText(random);
        const std::size_t expected = LineByLine(text);
        ASSERT_EQ(MeasureNameWidth(text), expected) << "text " << i << ": [" << FromSjis(text) << "]";
        const std::vector<std::size_t> pieces = {pieceSize(random), pieceSize(random), pieceSize(random)};
        ASSERT_EQ(InPieces(text, pieces), expected)
            << "text " << i << " in pieces of " << pieces[0] << ", " << pieces[1] << ", " << pieces[2];
    }
}

}  // namespace
