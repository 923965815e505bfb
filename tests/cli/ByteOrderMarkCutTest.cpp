#include "ByteOrderMarkCut.h"

#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"

namespace {

struct CutCase {
    const char* name;
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::string expected;  // what is handed on
    bool found;
};

class ByteOrderMarkCut : public testing::TestWithParam<CutCase> {};

// A pipe may cut the text anywhere, the mark too: every cut into three
// pieces gives the same result.
TEST_P(ByteOrderMarkCut, TakesOffALeadingMarkWhereverThePiecesEnd) {
    const CutCase& c = GetParam();
    for (std::size_t i = 0; i <= c.text.size(); ++i) {
        for (std::size_t j = i; j <= c.text.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "pieces end at " << i << " and " << j);
            TByteOrderMarkCut cut;
            std::string out;
            const auto onText = [&](std::string_view text) { out += text; };
            const std::string_view text = c.text;
            cut.Take(text.substr(0, i), onText);
            cut.Take(text.substr(i, j - i), onText);
            cut.Take(text.substr(j), onText);
            cut.Finish(onText);
            EXPECT_EQ(out, c.expected);
            EXPECT_EQ(cut.Found(), c.found);
            EXPECT_EQ(cut.Size(), c.found ? 3u : 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ByteOrderMarkCut,
                         testing::Values(CutCase{"Empty", "", "", false},
                                         CutCase{"MarkAlone", "\xEF\xBB\xBF", "", true},
                                         CutCase{"MarkAndText", "\xEF\xBB\xBFxy", "xy", true},
                                         // Only the first mark is the input's; a second is text.
                                         CutCase{"TwoMarks", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF", true},
                                         CutCase{"TextOnly", "xy", "xy", false},
                                         // The start of a mark, cut short: its bytes are text.
                                         CutCase{"TwoBytesOfAMark", "\xEF\xBB", "\xEF\xBB", false},
                                         CutCase{"TwoBytesOfAMarkThenText", "\xEF\xBBx", "\xEF\xBBx", false},
                                         CutCase{"MarkNotAtTheStart", "x\xEF\xBB\xBF", "x\xEF\xBB\xBF", false}),
                         CaseName());

}  // namespace
