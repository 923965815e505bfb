// The lines of kept bytes against the text the small pane shows for the same
// bytes (DecodePaneText of the whole, cut at '\n'): every line, the count,
// spans of text across pieces, and decoding that starts inside a long line.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/TextLines.h"
#include "tests/support/PaneBytes.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;

std::u16string U16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The small pane's lines for the same bytes.
QStringList PaneLines(const std::string& bytes, TEncoding encoding) {
    return DecodePaneText(bytes, encoding, TLineBreaks::Translate).split(u'\n');
}

void ExpectSameLines(const TTextLines& lines, const std::string& whole, TEncoding encoding) {
    const QStringList expected = PaneLines(whole, encoding);
    ASSERT_EQ(lines.Count(), static_cast<std::size_t>(expected.size()));
    std::size_t longest = 0;
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        ASSERT_EQ(lines.Line(i), U16(expected[static_cast<qsizetype>(i)])) << "line " << i;
        longest = std::max(longest, lines.LineBytes(i).size());
    }
    EXPECT_EQ(lines.LongestBytes(), longest);
    EXPECT_EQ(lines.Text({}, lines.End()), U16(DecodePaneText(whole, encoding, TLineBreaks::Translate)));
}

struct Shape {
    const char* name;
    std::string bytes;
    TEncoding encoding;
};

std::vector<Shape> Shapes() {
    std::string log;
    for (int i = 0; i < 3000; ++i)
        log += Sjis("太郎の発言:(12:34:56)") + "\r\n " + Sjis("こんにちは") + std::to_string(i) + "\t\r\n";
    std::string breaks(5000, '\n');
    std::string spaces;
    for (int i = 0; i < 2500; ++i) spaces += " \n";
    // Lines longer than the index's stretch between kept starts, among
    // runs of short lines longer than its count of lines.
    std::string longAmongShort;
    for (int i = 0; i < 9000; ++i)
        longAmongShort += (i % 3000 == 7 ? std::string(70000, 'L') + Sjis("長") : std::to_string(i)) + "\r\n";
    return {
        {"empty", "", TEncoding::Cp932},
        {"one line without a break", "abc", TEncoding::Cp932},
        {"a break at the end leaves an empty line", "abc\r\n", TEncoding::Cp932},
        {"CR LF, LF and lone CR", "a\r\nb\nc\rd\r\r\ne", TEncoding::Cp932},
        {"generated log of 6000 lines", log, TEncoding::Cp932},
        {"bare breaks", breaks, TEncoding::Cp932},
        {"\" \\n\" lines", spaces, TEncoding::Cp932},
        {"long lines among many short ones", longAmongShort, TEncoding::Cp932},
        // 0x82 is a lead byte: before a break it is a byte alone, kept as
        // U+F0082, and the break still ends the line.
        {"lead byte before CR LF", "x\x82\r\n\x82\n\x82", TEncoding::Cp932},
        {"invalid bytes and NUL", "\x80\xA0\xFD\xFE\xFF"s + '\0' + "\x85\x40\r\n", TEncoding::Cp932},
        {"UTF-8 with a cut character and a bad byte", "\u3042\xE3\x81\r\n\xFF\u3044\n\U0001F600", TEncoding::Utf8},
    };
}

TEST(TextLines, EachLineIsThePanesLineForEveryShape) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        ExpectSameLines(TTextLines::Of(std::make_shared<const std::string>(shape.bytes), shape.encoding), shape.bytes,
                        shape.encoding);
    }
}

// A conversion's output arrives in pieces of whole lines: the lines, and a
// span of text from the middle of one line to the middle of a line pieces
// later, are those of the joined text.
TEST(TextLines, PiecesOfWholeLinesReadAsOneText) {
    auto blocks = std::make_shared<TByteBlocks>();
    std::string whole;
    std::mt19937 random(5);
    for (int b = 0; b < 40; ++b) {
        std::string block;
        const int lines = static_cast<int>(random() % 100);
        for (int i = 0; i < lines; ++i) block += Sjis("名前") + std::string(random() % 20, 'x') + "\r\n";
        blocks->push_back(block);  // empty blocks too
        whole += block;
    }
    const TTextLines lines = TTextLines::Of(std::shared_ptr<const TByteBlocks>(blocks), TEncoding::Cp932);
    ExpectSameLines(lines, whole, TEncoding::Cp932);
    ASSERT_GT(lines.Count(), 100u);
    const QString all = DecodePaneText(whole, TEncoding::Cp932, TLineBreaks::Translate);
    for (int round = 0; round < 50; ++round) {
        TTextPlace from{random() % lines.Count(), 0};
        TTextPlace to{random() % lines.Count(), 0};
        if (to < from) std::swap(from, to);
        from.Byte = lines.LineBytes(from.Line).size() >= 2 ? 2 : 0;  // after 名
        to.Byte = lines.LineBytes(to.Line).size();
        const QStringList cut = all.split(u'\n');
        QString expected = cut[static_cast<qsizetype>(from.Line)].mid(from.Byte == 2 ? 1 : 0);
        for (std::size_t l = from.Line + 1; l <= to.Line; ++l) expected += u'\n' + cut[static_cast<qsizetype>(l)];
        if (from.Line == to.Line && to.Byte < from.Byte) expected.clear();
        EXPECT_EQ(lines.Text(from, to), U16(expected)) << from.Line << ".." << to.Line;
    }
}

// Decoding a long line from a place inside it gives the same characters as
// decoding it whole: no double-byte character is split, in either encoding.
TEST(TextLines, DecodingFromInsideALineStartsOnACharacter) {
    const Shape lines[] = {
        {"code page 932 kanji, ASCII and bad bytes", Sjis("漢字ですabc漢\t") + "\x82" + Sjis("あいう") + "\xFF",
         TEncoding::Cp932},
        {"only double-byte characters", Sjis("あいうえおかきくけこ"), TEncoding::Cp932},
        {"UTF-8 with a bad byte and a cut character", "\u6F22\u5B57abc\U0001F600\xFF\xE3\x81x\u3042", TEncoding::Utf8},
    };
    for (const Shape& line : lines) {
        SCOPED_TRACE(line.name);
        const std::u16string whole = U16(DecodePaneText(line.bytes, line.encoding, TLineBreaks::Keep));
        for (std::size_t at = 0; at <= line.bytes.size(); ++at) {
            const std::size_t start = CharStartBefore(line.bytes, at, line.encoding, 64);
            ASSERT_LE(start, at);
            const std::u16string tail = U16(DecodePaneText(line.bytes.substr(start), line.encoding, TLineBreaks::Keep));
            ASSERT_TRUE(whole.ends_with(tail)) << "from byte " << start << " (asked " << at << ")";
            // Stepping by characters from there counts the same units.
            std::size_t units = 0;
            for (std::size_t i = start; i < line.bytes.size();) {
                const TCharStep step = StepChar(line.bytes, i, line.encoding);
                i += step.Bytes;
                units += step.Units;
            }
            ASSERT_EQ(units, tail.size());
        }
    }
}

}  // namespace
