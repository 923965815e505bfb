// The column counts that take runs in bulk (ASCII runs, and a character of
// no width repeated, measured at once) against a reference that reads one
// unit at a time: the same columns, the same cut at every width, the same
// last columns, and the same cut and tail from the walk that takes the text
// in parts.
#include "encoding/Columns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/Utf8.h"

namespace {

unsigned ReferenceUnitColumns(const TUtf8Unit& unit) { return unit.Valid ? CharColumns(unit.Char) : 1; }

std::size_t ReferenceColumns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const TUtf8Unit unit = DecodeUtf8Unit(text, at);
        columns += ReferenceUnitColumns(unit);
        at += unit.Size;
    }
    return columns;
}

TColumnCut ReferenceCut(std::string_view text, std::size_t width) {
    if (width == 0) return {};
    TColumnCut cut;
    for (std::size_t at = 0; at < text.size();) {
        const TUtf8Unit unit = DecodeUtf8Unit(text, at);
        const unsigned columns = ReferenceUnitColumns(unit);
        if (cut.Columns + columns > width) {
            cut.Split = columns == 2 && cut.Columns + 1 == width;
            return cut;
        }
        cut.Columns += columns;
        at += unit.Size;
        cut.Bytes = at;
    }
    return cut;
}

// Cluster by cluster from the end: units of no width, then the unit they
// belong to.
TColumnTail ReferenceLastColumns(std::string_view text, std::size_t columns) {
    TColumnTail tail{text.size(), false};
    std::size_t taken = 0;
    while (tail.From > 0) {
        std::size_t start = tail.From;
        unsigned width = 0;
        while (start > 0) {
            const TUtf8Unit unit = DecodeUtf8UnitBefore(text, start);
            start -= unit.Size;
            width = ReferenceUnitColumns(unit);
            if (width != 0) break;
        }
        if (taken + width > columns) {
            tail.Split = width == 2 && taken + 1 == columns;
            return tail;
        }
        taken += width;
        tail.From = start;
    }
    return tail;
}

std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
        hex += ' ';
    }
    return hex;
}

// Names of the shapes the bulk paths meet: long runs of one character of no
// width (two, three and four bytes), runs of different ones, ASCII runs,
// wide characters between them, and the traps of a repeated run: a byte
// that is not valid before a valid character of the same bytes, a run that
// ends in a copy cut short, stray continuation bytes.
std::string RandomName(std::mt19937& random, std::size_t pieces) {
    static const std::vector<std::string> kZeroWidth = {
        "\xE2\x80\x8B",      // U+200B ZERO WIDTH SPACE
        "\xE2\x80\x8D",      // U+200D ZERO WIDTH JOINER
        "\xCC\x81",          // U+0301 COMBINING ACUTE ACCENT
        "\xCD\xAF",          // U+036F COMBINING LATIN SMALL LETTER X
        "\xEF\xB8\x8F",      // U+FE0F VARIATION SELECTOR-16
        "\xE1\x85\xA0",      // U+1160 HANGUL JUNGSEONG FILLER
        "\xF3\xA0\x84\x80",  // U+E0100 VARIATION SELECTOR-17
    };
    static const std::vector<std::string> kOther = {
        "\xE3\x81\x82",
        "\xE6\xBC\xA2",  // あ 漢: two columns
        "\xEF\xBD\xB1",
        "\xC3\xA9",          // ｱ é: one
        "\xF0\x9F\x98\x80",  // U+1F600: two
        "\xE2\x80",
        "\xE2",
        "\x80",
        "\x8B",
        "\xFF",  // cut short, stray, never valid
        "\xE2\xE2\x80\x8B",
        "\xCC\xCC\x81",                      // a lone lead byte before the same bytes made whole
        "\xE2\x80\x8B\xE2\x80\x8B\xE2\x80",  // a run that ends in a copy cut short
        "\xED\xA0\x80",
        "\xC0\x80",  // a surrogate, an overlong NUL
    };
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0: {  // one character of no width, many times
            const std::string& unit =
                kZeroWidth[std::uniform_int_distribution<std::size_t>(0, kZeroWidth.size() - 1)(random)];
            for (std::size_t n = std::uniform_int_distribution<std::size_t>(1, 40)(random); n > 0; --n) text += unit;
            break;
        }
        case 1:  // characters of no width, mixed
            for (std::size_t n = std::uniform_int_distribution<std::size_t>(1, 6)(random); n > 0; --n)
                text += kZeroWidth[std::uniform_int_distribution<std::size_t>(0, kZeroWidth.size() - 1)(random)];
            break;
        case 2:
            for (std::size_t n = std::uniform_int_distribution<std::size_t>(1, 30)(random); n > 0; --n)
                text += static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(random));
            break;
        default:
            text += kOther[std::uniform_int_distribution<std::size_t>(0, kOther.size() - 1)(random)];
        }
    }
    return text;
}

void ExpectSameColumnsAndCuts(std::string_view text, std::mt19937& random) {
    SCOPED_TRACE(text.size() <= 96 ? Hex(text) : "a text of " + std::to_string(text.size()) + " bytes");
    const std::size_t columns = ReferenceColumns(text);
    ASSERT_EQ(Utf8Columns(text), columns);
    const TColumnTail tail = ReferenceLastColumns(text, kTimeFieldColumns);
    for (std::size_t last = 0; last <= 12; ++last) {
        const TColumnTail expected = ReferenceLastColumns(text, last);
        const TColumnTail got = LastColumns(text, last);
        ASSERT_EQ(got.From, expected.From) << "the last " << last << " columns";
        ASSERT_EQ(got.Split, expected.Split) << "the last " << last << " columns";
    }
    for (std::size_t width = 0; width <= columns + 2; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        const TColumnCut expected = ReferenceCut(text, width);
        const TColumnCut cut = CutToColumns(text, width);
        ASSERT_EQ(cut.Bytes, expected.Bytes);
        ASSERT_EQ(cut.Columns, expected.Columns);
        ASSERT_EQ(cut.Split, expected.Split);

        // The walk, in random parts: cut, columns, bytes and the tail the
        // whole text gives.
        TUtf8ColumnWalk walk(width);
        walk.FollowTail();
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 50)(random);
            walk.Take(text.substr(at, n));
            at += n;
        }
        walk.Finish();
        ASSERT_EQ(walk.Columns(), columns);
        ASSERT_EQ(walk.Bytes(), text.size());
        ASSERT_TRUE(walk.Decided() || expected.Bytes == text.size());
        ASSERT_EQ(walk.Cut().Bytes, expected.Bytes);
        ASSERT_EQ(walk.Cut().Columns, expected.Columns);
        ASSERT_EQ(walk.Cut().Split, expected.Split);
        ASSERT_EQ(walk.Tail().From, tail.From);
        ASSERT_EQ(walk.Tail().Split, tail.Split);
    }
}

TEST(BulkColumns, RandomNamesAtEveryWidth) {
    std::mt19937 random(5);
    for (std::size_t round = 0; round < 400; ++round) {
        const std::string text = RandomName(random, 1 + round % 12);
        ExpectSameColumnsAndCuts(text, random);
        if (HasFatalFailure()) return;
    }
}

TEST(BulkColumns, RunsOfOneCharacterOfNoWidth) {
    // A run of every length up to past two SSE2 steps, after one character,
    // before whatever may end it: the end of the text, ASCII, a wide
    // character, the same character's bytes cut short, a lone lead byte;
    // and the same runs read from the end, after what may start them.
    std::mt19937 random(6);
    for (const std::string unit : {"\xE2\x80\x8B", "\xCC\x81", "\xF3\xA0\x84\x80"}) {
        for (const std::string after : {"", "x", "\xE3\x81\x82", "\xE2\x80", "\xCC", "\xE2\xE2\x80\x8B"}) {
            for (std::size_t n = 1; n <= 40; ++n) {
                std::string run;
                for (std::size_t i = 0; i < n; ++i) run += unit;
                ExpectSameColumnsAndCuts("a" + run + after, random);
                // Read from the end with a few bytes before, so that
                // where the run starts falls at each place of a 16-byte
                // step.
                for (std::size_t pad = 0; pad < 16; ++pad)
                    ExpectSameColumnsAndCuts(std::string(pad, 'x') + after + run, random);
                ExpectSameColumnsAndCuts(after.substr(after.size() / 2) + run + "(12:34:56)", random);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(BulkColumns, AsciiRunsAcrossTheWidth) {
    // ASCII runs of every length cut at every width, so that a run crosses
    // the width at each of its bytes, with a wide character on either side.
    std::mt19937 random(7);
    for (std::size_t n = 1; n <= 40; ++n) {
        ExpectSameColumnsAndCuts(std::string(n, 'x'), random);
        ExpectSameColumnsAndCuts("\xE3\x81\x82" + std::string(n, 'x') + "\xE6\xBC\xA2", random);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
