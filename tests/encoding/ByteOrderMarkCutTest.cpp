#include "encoding/LogEncoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/CaseName.h"

using namespace std::string_literals;

namespace {

struct CutCase {
    const char* name;
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::string expected;  // what is handed on
    bool found;
    TEncoding encoding = TEncoding::Utf8;
};

class ByteOrderMarkCut : public testing::TestWithParam<CutCase> {};

// A pipe may cut the text anywhere, the mark too: every cut into three
// pieces gives the same result.
TEST_P(ByteOrderMarkCut, TakesOffALeadingMarkWhereverThePiecesEnd) {
    const CutCase& c = GetParam();
    for (std::size_t i = 0; i <= c.text.size(); ++i) {
        for (std::size_t j = i; j <= c.text.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "pieces end at " << i << " and " << j);
            TByteOrderMarkCut cut(c.encoding);
            std::string out;
            const auto onText = [&](std::string_view text) { out += text; };
            const std::string_view text = c.text;
            cut.Take(text.substr(0, i), onText);
            cut.Take(text.substr(i, j - i), onText);
            cut.Take(text.substr(j), onText);
            cut.Finish(onText);
            EXPECT_EQ(out, c.expected);
            EXPECT_EQ(cut.Found(), c.found);
            EXPECT_EQ(cut.Size(), c.found ? ByteOrderMarkOf(c.encoding).size() : 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByteOrderMarkCut,
    testing::Values(CutCase{"Empty", "", "", false}, CutCase{"MarkAlone", "\xEF\xBB\xBF", "", true},
                    CutCase{"MarkAndText", "\xEF\xBB\xBFxy", "xy", true},
                    // Only the first mark is the input's; a second is text.
                    CutCase{"TwoMarks", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF", true},
                    CutCase{"TextOnly", "xy", "xy", false},
                    // The start of a mark, cut short: its bytes are text.
                    CutCase{"TwoBytesOfAMark", "\xEF\xBB", "\xEF\xBB", false},
                    CutCase{"TwoBytesOfAMarkThenText", "\xEF\xBBx", "\xEF\xBBx", false},
                    CutCase{"MarkNotAtTheStart", "x\xEF\xBB\xBF", "x\xEF\xBB\xBF", false},
                    // FF FE, then U+FEFF as text and 'a'.
                    CutCase{"Utf16LeTwoMarks",
                            "\xFF\xFE\xFF\xFE"
                            "a\0"s,
                            "\xFF\xFE"
                            "a\0"s,
                            true, TEncoding::Utf16Le},
                    CutCase{"Utf16BeMarkAndText", "\xFE\xFF\0a"s, "\0a"s, true, TEncoding::Utf16Be},
                    // The other byte order's mark is text (U+FFFE).
                    CutCase{"Utf16LeGivenBigEndianMark", "\xFE\xFF\0a"s, "\xFE\xFF\0a"s, false, TEncoding::Utf16Le},
                    CutCase{"Utf16OneByteOfAMark", "\xFF", "\xFF", false, TEncoding::Utf16Le},
                    // Code page 932 has no mark.
                    CutCase{"Cp932", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx", false, TEncoding::Cp932}),
    CaseName());

}  // namespace
