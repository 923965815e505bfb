#include "LineSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseName.h"

namespace {

struct SplitCase {
    const char* name;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::vector<std::string> lines;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtEveryKindOfBreak) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Breaks, Split,
    testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"NoBreak", "abc", {"abc"}},
        SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"LfOnly", "a\nb\n", {"a", "b"}},
        SplitCase{"CrOnly", "a\rb\r", {"a", "b"}},
        SplitCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
        SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        SplitCase{"OneBreakAtEndAddsNoLine", "a\r\n", {"a"}},
        SplitCase{"TwoBreaksAtEndGiveOneEmptyLine", "a\r\n\r\n", {"a", ""}},
        SplitCase{"LoneBreak", "\n", {""}},
        SplitCase{"CrAtVeryEnd", "a\r", {"a"}},
        SplitCase{"NulIsAnOrdinaryByte", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}}),
    CaseName());

TEST(Split, KeepsVeryLongLinesWhole) {
    const std::string longLine(100000, 'x');
    EXPECT_EQ(SplitLines(longLine + "\n" + longLine), (std::vector<std::string>{longLine, longLine}));
}

TEST(Split, ManyLoneCrsStayLinear) {
    // A CR-only file of a million lines: a search that restarted from every
    // line for the next LF would take minutes here.
    const std::string text(1'000'000, '\r');
    std::size_t count = 0;
    ForEachLine(text, [&count](std::string_view line) { if (line.empty()) ++count; });
    EXPECT_EQ(count, 1'000'000u);
}

}  // namespace
