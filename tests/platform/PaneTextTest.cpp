#include "platform/PaneText.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/LineSplit.h"
#include "tests/platform/KeptByte.h"
#include "tests/support/CaseName.h"
#include "tests/support/PaneLines.h"
#include "tests/support/PrintQString.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;
using namespace Qt::StringLiterals;

struct LoadCase {
    const char* name;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    QString pane;
};

class Load : public testing::TestWithParam<LoadCase> {};

TEST_P(Load, EveryBreakBecomesOneNewline) { EXPECT_EQ(FileBytesToPaneText(GetParam().file), GetParam().pane); }

// Loading a file and reading the pane's lines gives the file's own lines.
TEST_P(Load, PaneLinesAreTheFileLines) {
    EXPECT_EQ(PaneTextToLines(FileBytesToPaneText(GetParam().file)), SplitLines(GetParam().file));
}

// Saving what was loaded writes the file's lines, each ended by CR LF.
TEST_P(Load, SavedBytesAreTheLinesWithCrLf) {
    std::string expected;
    for (const std::string& line : SplitLines(GetParam().file)) expected += line + "\r\n";
    const QString pane = FileBytesToPaneText(GetParam().file);
    if (!pane.isEmpty() && !pane.endsWith(u'\n')) expected.resize(expected.size() - 2);
    EXPECT_EQ(PaneTextToFileBytes(pane), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Load,
    testing::Values(LoadCase{"Empty", "", u""_s}, LoadCase{"CrLf", "a\r\nb\r\n", u"a\nb\n"_s},
                    LoadCase{"LfOnly", "a\nb\n", u"a\nb\n"_s}, LoadCase{"CrOnly", "a\rb\r", u"a\nb\n"_s},
                    LoadCase{"Mixed", "a\r\nb\nc\rd", u"a\nb\nc\nd"_s},
                    LoadCase{"LfCrIsTwoBreaks", "a\n\rb", u"a\n\nb"_s},
                    LoadCase{"CrCrLfIsTwoBreaks", "a\r\r\nb", u"a\n\nb"_s},
                    LoadCase{"NoBreakAtEnd", "a\r\nb", u"a\nb"_s}, LoadCase{"TwoBreaksAtEnd", "a\r\n\r\n", u"a\n\n"_s},
                    LoadCase{"OnlyABreak", "\r\n", u"\n"_s},
                    LoadCase{"NulDoesNotEndTheText", "a\0b\r\n\0c"s, u"a\0b\n\0c"_s},
                    LoadCase{"JapaneseLines", Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"),
                             u"太郎の発言:(12:34:56)\n こんにちは\n"_s},
                    // 0x85 0x85 is unassigned. A lead byte cut off by a break stays a
                    // byte; the break stays a break.
                    LoadCase{"BadBytes", "\x85\x85\x82\r\n\x82\n\x82",
                             Kept(0x85) + Kept(0x85) + Kept(0x82) + u"\n"_s + Kept(0x82) + u"\n"_s + Kept(0x82)}),
    CaseName());

struct LinesCase {
    const char* name;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }
    QString pane;
    TLineList lines;
};

class PaneLines : public testing::TestWithParam<LinesCase> {};

TEST_P(PaneLines, FollowTheSharedLineRule) { EXPECT_EQ(PaneTextToLines(GetParam().pane), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Panes, PaneLines,
    testing::Values(LinesCase{"Empty", u""_s, {}}, LinesCase{"OneBreakAtEndAddsNoLine", u"a\n"_s, {"a"}},
                    LinesCase{"TwoBreaksAtEndGiveOneEmptyLine", u"a\n\n"_s, {"a", ""}},
                    LinesCase{"EmptyLinesBetween", u"\na\n\nb"_s, {"", "a", "", "b"}},
                    LinesCase{"StrayCrBreaksTheLine", u"a\rb\r\nc\n"_s, {"a", "b", "c"}},
                    // 日本 in code page 932, NUL and a kept byte inside one line.
                    LinesCase{"BytesOfALine", u"日本\0"_s + Kept(0xFD) + u"\n"_s, {"\x93\xFA\x96\x7B\0\xFD"s}}),
    CaseName());

TEST(LinesToPane, EveryLineEndsWithANewline) {
    EXPECT_EQ(LinesToPaneText({}), u""_s);
    EXPECT_EQ(LinesToPaneText({""}), u"\n"_s);
    // 発言 in code page 932, then a lone lead byte at the end of a line.
    EXPECT_EQ(LinesToPaneText({"a", "", "\x94\xAD\x8C\xBE", "\0\x82"s}), u"a\n\n発言\n\0"_s + Kept(0x82) + u"\n"_s);
}

TEST(LinesToPane, LinesComeBackFromThePane) {
    // Lines at the worst case of decoding (every byte kept as a surrogate
    // pair), long lines and lines ending in a lone lead byte, many of them.
    TLineList lines;
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(std::string(static_cast<std::size_t>(i % 7), '\xFF'));
        lines.push_back(Sjis(" こんにちは、") + std::to_string(i) + "\x82");
        lines.push_back(std::string(static_cast<std::size_t>(i), 'x'));
    }
    EXPECT_EQ(PaneTextToLines(LinesToPaneText(lines)), lines);
}

TEST(PaneToFile, NewlinesBecomeCrLfAndNothingElseChanges) {
    EXPECT_EQ(PaneTextToFileBytes(u"a\nb\n"_s), "a\r\nb\r\n");
    EXPECT_EQ(PaneTextToFileBytes(u"\n\n"_s), "\r\n\r\n");
    // A stray CR is written as it is; it is not a newline of the pane.
    EXPECT_EQ(PaneTextToFileBytes(u"a\rb"_s), "a\rb");
    EXPECT_EQ(PaneTextToFileBytes(u"の\0"_s + Kept(0x80) + u"\n"_s), "\x82\xCC\0\x80\r\n"s);
}

// UTF-8 pane text: the same breaks and the same promise as code page 932,
// every byte back as it was.
struct Utf8Case {
    const char* name;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
    std::string file;
    QString pane;
};

class Utf8Text : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Text, LoadsAndSavesEveryByte) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(FileBytesToPaneText(c.file, TEncoding::Utf8), c.pane);
    std::string saved = c.file;
    for (std::size_t at = 0; (at = saved.find_first_of("\r\n", at)) != std::string::npos; at += 2)
        saved.replace(at, saved.compare(at, 2, "\r\n") == 0 ? 2 : 1, "\r\n");
    EXPECT_EQ(PaneTextToFileBytes(c.pane, TEncoding::Utf8), saved);
}

INSTANTIATE_TEST_SUITE_P(Files, Utf8Text,
                         testing::Values(Utf8Case{"Breaks", "a\r\nb\nc\rd", u"a\nb\nc\nd"_s},
                                         Utf8Case{"JapaneseAndHalfWidthKana", "太郎の発言:(12:34:56)\r\n ﾊｲ\r\n",
                                                  u"太郎の発言:(12:34:56)\n ﾊｲ\n"_s},
                                         // U+1F600, four bytes, one surrogate pair.
                                         Utf8Case{"BeyondTheBasicPlane", "\xF0\x9F\x98\x80\n", u"\U0001F600\n"_s},
                                         // 0xFF, a cut-off あ (E3 81) before a break, a lone
                                         // continuation byte, an overlong '/' (C0 AF) and NUL.
                                         Utf8Case{"BytesThatAreNotUtf8", "\xFF\xE3\x81\r\n\x80\xC0\xAF\0"s,
                                                  Kept(0xFF) + Kept(0xE3) + Kept(0x81) + u"\n"_s + Kept(0x80) +
                                                      Kept(0xC0) + Kept(0xAF) + QChar(u'\0')},
                                         // The pane text of a file is what follows the mark.
                                         Utf8Case{"AByteOrderMarkIsACharacter",
                                                  "\xEF\xBB\xBF"
                                                  "a",
                                                  u"\uFEFFa"_s}),
                         CaseName());

}  // namespace
