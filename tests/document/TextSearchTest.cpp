// Find over a text pane's UTF-16 text and over kept lines, one table for
// both: where a match is, wrapping at either end, case, full- and
// half-width forms, a match at a line's end, in a line longer than the
// parts a long line is searched in, bytes that are not text, code page 932
// and UTF-8. Each case runs over both forms of the same text, so the two
// searches cannot drift apart. Then going to a line and the caret's words.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "document/DocumentText.h"
#include "document/TextSearch.h"

namespace {

// Rows are filled by position, so a field added or moved here shifts the values in the whole
// table. One row drives both searches: places are kept as line and byte, and the test turns them
// into UTF-16 units for the search over the decoded text.
struct TCase {
    const char* Name;
    std::string Bytes;  // the kept text
    TEncoding Encoding;
    std::u16string Query;
    bool MatchCase;
    TFindDirection Direction;
    // Counted in bytes of its line, as Start and End are, so in a UTF-8 row a step of one
    // character may be three.
    TTextPlace From;
    // When false, the test stops after comparing the outcomes and reads none of the fields below,
    // which is why such rows leave the places empty.
    bool Found;
    TTextPlace Start;  // the match, in bytes of its line
    // One past the last byte of the match: "alpha" at the head of a line runs from 0 to 5.
    TTextPlace End;
    // True when the match lies on the far side of the text's end or start, even if it is on the
    // line the search began on.
    bool Wrapped;
};

constexpr auto F = TFindDirection::Forward;
constexpr auto B = TFindDirection::Backward;

// "あいう" in code page 932 and UTF-8.
const std::string kSjisAiu = "\x82\xA0\x82\xA2\x82\xA4";
// Three bytes a character here against two in code page 932, so the same query after the same "x"
// sits at bytes 4 to 10 in one and 3 to 7 in the other.
const std::string kUtf8Aiu = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";

// The filler is one byte a character in both encodings, so the tail begins exactly at byte
// `bytes`, and rows can give its place without counting.
std::string LongLine(std::size_t bytes, const std::string& tail) { return std::string(bytes, 'x') + tail; }

// Forward takes the first match that starts at or after From, backward the last one that ends at
// or before it; failing that, the search goes round and may come back to its own line. The width
// rows are placed so that a mix-up shows: in "ABC" followed by full-width AB, a search for "AB"
// from byte 1 must wrap to 0, where one that took both widths as equal would stop at byte 3
// without wrapping.
std::vector<TCase> Cases() {
    const std::string text = "alpha Beta\r\ngamma beta\nBETA delta\rlast";
    return {
        {"the first after the start", text, TEncoding::Cp932, u"beta", true, F, {0, 0}, true, {1, 6}, {1, 10}, false},
        {"case ignored finds Beta first",
         text,
         TEncoding::Cp932,
         u"beta",
         false,
         F,
         {0, 0},
         true,
         {0, 6},
         {0, 10},
         false},
        {"case ignored, from after it",
         text,
         TEncoding::Cp932,
         u"beta",
         false,
         F,
         {0, 7},
         true,
         {1, 6},
         {1, 10},
         false},
        {"a match at a line's end", text, TEncoding::Cp932, u"a beta", true, F, {0, 3}, true, {1, 4}, {1, 10}, false},
        {"after a lone CR", text, TEncoding::Cp932, u"last", true, F, {0, 0}, true, {3, 0}, {3, 4}, false},
        {"wraps past the end", text, TEncoding::Cp932, u"alpha", true, F, {2, 0}, true, {0, 0}, {0, 5}, true},
        {"wraps to the match under the start",
         text,
         TEncoding::Cp932,
         u"last",
         true,
         F,
         {3, 1},
         true,
         {3, 0},
         {3, 4},
         true},
        {"backward: the last before", text, TEncoding::Cp932, u"beta", false, B, {2, 0}, true, {1, 6}, {1, 10}, false},
        {"backward: one that ends at the start",
         text,
         TEncoding::Cp932,
         u"BETA",
         true,
         B,
         {2, 4},
         true,
         {2, 0},
         {2, 4},
         false},
        {"backward wraps past the start", text, TEncoding::Cp932, u"last", true, B, {1, 0}, true, {3, 0}, {3, 4}, true},
        {"no match", text, TEncoding::Cp932, u"omega", false, F, {0, 0}, false, {}, {}, false},
        {"never across a break", text, TEncoding::Cp932, u"Betagamma", false, F, {0, 0}, false, {}, {}, false},
        {"full-width is not half-width",
         "ABC\xEF\xBC\xA1\xEF\xBC\xA2",
         TEncoding::Utf8,
         u"AB",
         false,
         F,
         {0, 1},
         true,
         {0, 0},
         {0, 2},
         true},
        {"half-width is not full-width",
         "AB\xEF\xBC\xA1\xEF\xBC\xA2",
         TEncoding::Utf8,
         u"\uFF21\uFF22",
         true,
         F,
         {0, 0},
         true,
         {0, 2},
         {0, 8},
         false},
        {"full-width case ignored within its width",
         "AB\xEF\xBD\x81\xEF\xBD\x82",
         TEncoding::Utf8,
         u"\uFF21\uFF22",
         false,
         F,
         {0, 0},
         true,
         {0, 2},
         {0, 8},
         false},
        {"full-width case kept",
         "AB\xEF\xBD\x81\xEF\xBD\x82",
         TEncoding::Utf8,
         u"\uFF21\uFF22",
         true,
         F,
         {0, 0},
         false,
         {},
         {},
         false},
        {"half-width katakana is its own",
         "\xB1\xB2 \x83\x41\x83\x43",
         TEncoding::Cp932,
         u"\u30A2\u30A4",
         false,
         F,
         {0, 0},
         true,
         {0, 3},
         {0, 7},
         false},
        {"code page 932 double bytes",
         "x" + kSjisAiu + "\r\n" + kSjisAiu,
         TEncoding::Cp932,
         u"いう",
         true,
         F,
         {0, 0},
         true,
         {0, 3},
         {0, 7},
         false},
        {"code page 932: a second byte is not a character",
         "\x82\xA0\x41",
         TEncoding::Cp932,
         u"A",
         true,
         F,
         {0, 0},
         true,
         {0, 2},
         {0, 3},
         false},
        {"UTF-8",
         "x" + kUtf8Aiu + "\n" + kUtf8Aiu,
         TEncoding::Utf8,
         u"いう",
         true,
         B,
         {1, 9},
         true,
         {1, 3},
         {1, 9},
         false},
        {"bytes that are not text are passed over",
         "\xFF\xFE"
         "ab\x80"
         "cd",
         TEncoding::Utf8,
         u"cd",
         true,
         F,
         {0, 0},
         true,
         {0, 5},
         {0, 7},
         false},
        {"a NUL is a character",
         std::string("a\0b", 3),
         TEncoding::Cp932,
         std::u16string(u"a\0b", 3),
         true,
         F,
         {0, 0},
         true,
         {0, 0},
         {0, 3},
         false},
        {"in a line longer than 64 KiB",
         "head\n" + LongLine(std::size_t{3} << 20, "needle") + "\ntail",
         TEncoding::Cp932,
         u"needle",
         true,
         F,
         {0, 0},
         true,
         {1, std::size_t{3} << 20},
         {1, (std::size_t{3} << 20) + 6},
         false},
        {"across the parts of a long line",
         LongLine((std::size_t{1} << 20) - 3, kUtf8Aiu + "yyy") + "\n",
         TEncoding::Utf8,
         u"あいうy",
         true,
         F,
         {0, 0},
         true,
         {0, (std::size_t{1} << 20) - 3},
         {0, (std::size_t{1} << 20) + 7},
         false},
        {"backward in a long line",
         LongLine(std::size_t{3} << 20, "") + "\n",
         TEncoding::Cp932,
         u"xx",
         true,
         B,
         {0, 100},
         true,
         {0, 98},
         {0, 100},
         false},
        {"backward across the parts of a long line",
         "ab" + LongLine((std::size_t{2} << 20), "") + "\n",
         TEncoding::Cp932,
         u"bx",
         true,
         B,
         {1, 0},
         true,
         {0, 1},
         {0, 3},
         false},
    };
}

// Where a byte of a line of kept text is in its whole UTF-16 text.
std::size_t UnitOf(const TTextLines& lines, TTextPlace place) {
    // Each earlier line adds its units and one for its break, since the whole text is decoded with
    // every break as a single LF, CR LF included. In the shared text {1, 6} gives 10 + 1 + 6 = 17.
    std::size_t unit = 0;
    for (std::size_t line = 0; line < place.Line; ++line) unit += lines.Line(line).size() + 1;
    // The bytes before the place are decoded to count their units, so a place must fall between
    // characters: after "x" and one two-byte kana, byte 3 is unit 2.
    return unit +
           DecodeViewText(lines.LineBytes(place.Line).substr(0, place.Byte), lines.Encoding(), TViewBreaks::Lf).size();
}

TEST(TextSearch, KeptLinesAndTheirUtf16TextFindTheSame) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const TTextLines lines = TTextLines::Of(std::make_shared<const std::string>(c.Bytes), c.Encoding);
        const TFindQuery query{c.Query, c.MatchCase};
        const TLinesFind kept = FindInLines(lines, c.From, query, c.Direction);
        // Fatal, as the checks below compare a match that exists only if the outcome is the
        // expected one.
        ASSERT_EQ(kept.Outcome, c.Found ? TFindOutcome::Found : TFindOutcome::NotFound);

        const std::u16string whole = DecodeViewText(c.Bytes, c.Encoding, TViewBreaks::Lf);
        // The start is converted as well, so both searches set out from the same character.
        const auto shown = FindInText(whole, UnitOf(lines, c.From), query, c.Direction);
        ASSERT_EQ(shown.has_value(), c.Found);
        if (!c.Found) continue;
        EXPECT_EQ(kept.Match, (TLinesMatch{c.Start, c.End, c.Wrapped}));
        const std::size_t start = UnitOf(lines, c.Start);
        // The match in the text holds a start and a length, not an end, so the length is the
        // difference of two converted places: bytes 3 to 7 of "x" and three code page 932 kana
        // become start 2, length 2.
        EXPECT_EQ(*shown, (TTextMatch{start, UnitOf(lines, c.End) - start, c.Wrapped}));
    }
}

// An empty string can be said to occur at every place, so both searches need an answer of their
// own for it: nothing found, with no match of length zero.
TEST(TextSearch, AnEmptyQueryFindsNothing) {
    const TTextLines lines = TTextLines::Of(std::make_shared<const std::string>("abc"), TEncoding::Cp932);
    EXPECT_EQ(FindInLines(lines, {}, {}, F).Outcome, TFindOutcome::NotFound);
    EXPECT_FALSE(FindInText(u"abc", 0, {}, F));
}

TEST(TextSearch, AStopEndsTheSearchWithNothingFound) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "a line of a log\r\n";
    const TTextLines lines = TTextLines::Of(std::make_shared<const std::string>(bytes + "needle"), TEncoding::Cp932);
    // Raised before the search begins, so the outcome does not hang on how fast the lines are
    // read.
    std::atomic<bool> stop{true};
    std::atomic<std::size_t> scanned{0};
    // Stopped is told apart from NotFound: the needle is there, and a caller must not report that
    // it is missing.
    EXPECT_EQ(FindInLines(lines, {}, {u"needle", true}, F, &stop, &scanned).Outcome, TFindOutcome::Stopped);
    stop = false;
    const TLinesFind found = FindInLines(lines, {}, {u"needle", true}, F, &stop, &scanned);
    EXPECT_EQ(found.Match.Start, (TTextPlace{100000, 0}));
    // 17 bytes a line less 2 for the break makes 1,500,000 at the least.
    EXPECT_GE(scanned.load(), bytes.size() - 2 * 100000);  // every line but its break
}

// A text of many lines is searched in parts at once: the answer is still
// the first match after the place (or the last before it), whichever part
// finds one first.
TEST(TextSearch, ManyLinesGiveTheNearestMatchInOrder) {
    std::string bytes;
    // The three marks lie far apart, so that a later part of the text may well meet its mark
    // before an earlier part has finished; the word is at bytes 2 to 6 of its line.
    for (std::size_t line = 0; line < 600000; ++line)
        bytes += line == 70000 || line == 150000 || line == 450000 ? "a mark here\r\n" : "a line\r\n";
    const TTextLines lines = TTextLines::Of(std::make_shared<const std::string>(bytes), TEncoding::Cp932);
    const TFindQuery mark{u"MARK", false};
    // The places close to a mark fix the edges. Forward from {70000, 3} is already past the start
    // at 2 and goes on to 150000. Backward from {70000, 6} takes the mark ending there, while from
    // byte 5 that mark does not fit and the search wraps to 450000.
    struct {
        TTextPlace From;
        TFindDirection Direction;
        std::size_t Line;
        bool Wrapped;
    } const cases[] = {
        {{0, 0}, F, 70000, false},     {{70000, 3}, F, 150000, false},  {{150001, 0}, F, 450000, false},
        {{450001, 0}, F, 70000, true}, {{599999, 0}, B, 450000, false}, {{450000, 2}, B, 150000, false},
        {{70000, 6}, B, 70000, false}, {{70000, 5}, B, 450000, true},
    };
    for (const auto& c : cases) {
        const TLinesFind found = FindInLines(lines, c.From, mark, c.Direction);
        EXPECT_EQ(found.Match, (TLinesMatch{{c.Line, 2}, {c.Line, 6}, c.Wrapped})) << c.From.Line;
    }
    // The stop has to hold for the search in parts too, in both directions.
    std::atomic<bool> stop{true};
    EXPECT_EQ(FindInLines(lines, {}, mark, F, &stop).Outcome, TFindOutcome::Stopped);
    EXPECT_EQ(FindInLines(lines, {599999, 0}, mark, B, &stop).Outcome, TFindOutcome::Stopped);
}

TEST(TextSearch, LineNumbersAreTakenInRangeOnly) {
    struct {
        std::u16string Typed;
        // Counted from zero, where the typed number counts from one; empty means refused. With 100
        // lines "100" gives 99 and "101" nothing. The number of 23 digits is more than 64 bits
        // hold and must be refused, not cut down to some line that exists.
        std::optional<std::size_t> Line;
    } const cases[] = {
        {u"1", 0},
        {u"12", 11},
        {u" 12 ", 11},
        {u"１２", 11},
        {u"100", 99},
        {u"101", {}},
        {u"0", {}},
        {u"", {}},
        {u"-3", {}},
        {u"1.5", {}},
        {u"99999999999999999999999", {}},
        {u"abc", {}},
    };
    // The text shown on a failure narrows each unit to a char, so the full-width row prints as
    // other characters; the comparison itself is not affected.
    for (const auto& c : cases)
        EXPECT_EQ(LineToGoTo(c.Typed, 100), c.Line) << std::string(c.Typed.begin(), c.Typed.end());
    EXPECT_EQ(LineOutOfRangeText(100), u"1 から 100 までの行番号を入れてください");
}

TEST(TextSearch, TheCaretsPlaceCountsCharactersFromOne) {
    // Both arguments count from zero and both shown numbers from one.
    EXPECT_EQ(CaretPlaceText(11, 4), u"12 行 5 桁");
    EXPECT_EQ(ColumnOfUnit(u"a\U0001F600b", 3), 2u);  // a pair is one character
    // A unit past the end counts as the end, here 3 characters.
    EXPECT_EQ(ColumnOfUnit(u"abc", 9), 3u);
    // Bytes become characters by the encoding: 1 + 2 + 2 bytes are 3 characters here, and 1 + 9 +
    // 4 in the UTF-8 line below are 5, the emoji counting once.
    EXPECT_EQ(ColumnOfByte("x" + kSjisAiu + "y", 5, TEncoding::Cp932), 3u);
    EXPECT_EQ(ColumnOfByte("x" + kUtf8Aiu + "\xF0\x9F\x98\x80y", 14, TEncoding::Utf8), 5u);
    // Bytes that are not valid UTF-8 count as one character each, so the caret still moves along
    // past them.
    EXPECT_EQ(ColumnOfByte("\xFF\xFE"
                           "a",
                           2, TEncoding::Utf8),
              2u);
}

}  // namespace
