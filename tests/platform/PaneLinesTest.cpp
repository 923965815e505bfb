// The oracle the window's suites read panes with (tests/support/PaneLines):
// a pane's text cut into code page 932 lines by the converter's line rule,
// and lines made into a pane's text.
#include "tests/support/PaneLines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/KeptByte.h"
#include "tests/support/CaseName.h"
#include "tests/support/PrintQString.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;
using namespace Qt::StringLiterals;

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

}  // namespace
