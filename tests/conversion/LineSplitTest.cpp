#include "conversion/LineSplit.h"

#include <gtest/gtest.h>

#if defined(__unix__)
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

namespace {

struct SplitCase {
    const char* name;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::vector<std::string> lines;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtEveryKindOfBreak) { EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines); }

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Breaks, Split,
                         testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"NoBreak", "abc", {"abc"}},
                                         SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                                         SplitCase{"LfOnly", "a\nb\n", {"a", "b"}},
                                         SplitCase{"CrOnly", "a\rb\r", {"a", "b"}},
                                         SplitCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                                         SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
                                         SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                                         SplitCase{"OneBreakAtEndAddsNoLine", "a\r\n", {"a"}},
                                         SplitCase{"TwoBreaksAtEndGiveOneEmptyLine", "a\r\n\r\n", {"a", ""}},
                                         SplitCase{"LoneBreak", "\n", {""}}, SplitCase{"CrAtVeryEnd", "a\r", {"a"}},
                                         SplitCase{"NulIsAnOrdinaryByte", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}}),
                         CaseName());

TEST(Split, KeepsVeryLongLinesWhole) {
    const std::string longLine(100000, 'x');
    EXPECT_EQ(SplitLines(longLine + "\n" + longLine), (std::vector<std::string>{longLine, longLine}));
}

// The break searches look at 16 bytes at a time from either end: sweep one
// or two breaks of either kind over every position of texts up to 70 bytes.
TEST(Split, BreakSearchesMatchAPlainSearch) {
    for (std::size_t length = 0; length <= 70; ++length) {
        for (std::size_t first = 0; first <= length; ++first) {
            for (std::size_t second : {first, first + 17, length}) {
                std::string text(length, 'x');
                if (first < length) text[first] = first % 2 ? '\r' : '\n';
                if (second < length) text[second] = '\r';
                const std::size_t plainFirst = text.find_first_of("\r\n");
                const std::size_t plainLast = text.find_last_of("\r\n");
                ASSERT_EQ(FindBreak(text), plainFirst == std::string::npos ? length : plainFirst)
                    << "length " << length << ", breaks at " << first << " and " << second;
                ASSERT_EQ(FindLastBreak(text), plainLast == std::string::npos ? length : plainLast)
                    << "length " << length << ", breaks at " << first << " and " << second;
            }
        }
    }
}

TEST(Split, ManyLoneCrsStayLinear) {
    // A CR-only file of a million lines: a search that restarted from every
    // line for the next LF would take minutes here. Run apart under a time
    // limit of its own, so that such a fault fails this test, in seconds,
    // instead of stalling the whole run.
    const auto cutAll = [] {
#if defined(__unix__)
        ::alarm(20);  // ends the process with SIGALRM: the test fails
#endif
        const std::string text(1'000'000, '\r');
        std::size_t count = 0;
        ForEachLine(text, [&count](std::string_view line) {
            if (line.empty()) ++count;
        });
        std::exit(count == 1'000'000u ? 0 : 1);
    };
    EXPECT_EXIT(cutAll(), testing::ExitedWithCode(0), "");
}

}  // namespace
