// The big pane's model without a display: what is in view, the scroll bars
// (mapped when a text has more lines than a bar counts), the caret's moves
// and the selection they make, the slices of long lines and hit testing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/BigPaneModel.h"
#include "tests/support/Sjis.h"

namespace {

std::shared_ptr<const TTextLines> LinesOf(std::string bytes) {
    return std::make_shared<const TTextLines>(
        TTextLines::Of(std::make_shared<const std::string>(std::move(bytes)), TEncoding::Cp932));
}

std::string NumberedLines(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    return bytes;
}

std::u16string Selected(const TBigPaneModel& model) {
    return model.Lines()->Text(model.SelectionStart(), model.SelectionEnd());
}

// A bar that counts every line where it can, and maps lines onto its range
// where it cannot: the thumb's place and length still show the view's, a
// step is still one line, and a value the bar is dragged to comes back.
TEST(BigPaneModel, ScrollBarsShowTheViewForAnyNumberOfLines) {
    struct Case {
        const char* name;
        std::size_t lines;  // breaks: one more line follows the last
        int limit;
    };
    const Case cases[] = {
        {"fits the bar", 1000, 100000},
        {"exactly the bar's range", 1000, 1000},
        {"a hundred lines a value", 100000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBigPaneModel model(c.limit);
        model.SetLines(LinesOf(std::string(c.lines, '\n')));
        model.SetView(30, 40);
        const std::size_t last = c.lines;  // the last, empty line can come to the top
        ASSERT_EQ(model.LastTopLine(), last);
        TBarState bar = model.VerticalBar();
        EXPECT_EQ(bar.Maximum, static_cast<int>(std::min<std::size_t>(last, static_cast<std::size_t>(c.limit))));
        EXPECT_EQ(bar.Value, 0);
        // The thumb's share of the track is the view's share of the lines.
        EXPECT_NEAR(static_cast<double>(bar.Page) / (bar.Maximum + bar.Page), 30.0 / (static_cast<double>(last) + 30),
                    0.002);

        model.ScrollLines(1);
        EXPECT_EQ(model.FirstLine(), 1u) << "an arrow's step is a line";
        model.ScrollToVerticalBar(model.VerticalBar().Value);
        EXPECT_EQ(model.FirstLine(), 1u) << "the bar's own value does not snap the view back";

        for (const double share : {0.25, 0.5, 1.0}) {
            const auto value = static_cast<int>(share * bar.Maximum);
            model.ScrollToVerticalBar(value);
            EXPECT_NEAR(static_cast<double>(model.FirstLine()), share * static_cast<double>(last),
                        static_cast<double>(last) / c.limit + 1);
            EXPECT_EQ(model.VerticalBar().Value, value) << "the thumb stays where it was dropped";
        }
        EXPECT_EQ(model.FirstLine(), last) << "the bar's end is the last line";
        model.ScrollToVerticalBar(0);
        EXPECT_EQ(model.FirstLine(), 0u);
    }
}

TEST(BigPaneModel, HorizontalBarCountsColumnsOfTheWidestLine) {
    TBigPaneModel model(1000);
    model.SetLines(LinesOf("short\r\n" + std::string(5000, 'x') + "\r\n"));
    model.SetView(10, 40);
    EXPECT_EQ(model.LastFirstColumn(), 5001u - 40u) << "room for the caret after the widest line";
    const TBarState bar = model.HorizontalBar();
    EXPECT_EQ(bar.Maximum, 1000);
    model.ScrollToHorizontalBar(1000);
    EXPECT_EQ(model.FirstColumn(), model.LastFirstColumn());
    model.ScrollColumns(-2);
    EXPECT_EQ(model.FirstColumn(), model.LastFirstColumn() - 2);
    // A view made wider keeps its first column within reach.
    model.SetView(10, 4000);
    EXPECT_EQ(model.FirstColumn(), 1001u);
}

// The keys of a read-only text pane, and the text they select.
TEST(BigPaneModel, KeysMoveTheCaretAndSelectAsInATextPane) {
    TBigPaneModel model;
    model.SetLines(LinesOf(Sjis("一行目 abc\r\n二行目\tdef\r\n三行目\r\n")));
    model.SetView(10, 40);
    struct Case {
        const char* name;
        std::vector<std::pair<TCaretMove, bool>> moves;  // the move, and whether Shift is held
        std::u16string expected;
    };
    const Case cases[] = {
        {"shift+end from the start", {{TCaretMove::TextStart, false}, {TCaretMove::LineEnd, true}}, u"一行目 abc"},
        {"down twice, shift+up",
         {{TCaretMove::TextStart, false}, {TCaretMove::Down, false}, {TCaretMove::Down, false}, {TCaretMove::Up, true}},
         u"二行目\tdef\n"},
        {"shift+right over double-byte characters",
         {{TCaretMove::TextStart, false}, {TCaretMove::Right, true}, {TCaretMove::Right, true}},
         u"一行"},
        {"shift+left over a break",
         {{TCaretMove::TextStart, false}, {TCaretMove::Down, false}, {TCaretMove::Left, true}},
         u"\n"},
        {"down onto a shorter line keeps to a character's start",
         {{TCaretMove::TextStart, false},
          {TCaretMove::LineEnd, false},
          {TCaretMove::Down, false},
          {TCaretMove::Down, false},
          {TCaretMove::LineStart, true}},
         u"三行目"},
        {"shift+down past the last line ends at the text's end",
         {{TCaretMove::TextStart, false},
          {TCaretMove::Down, false},
          {TCaretMove::Down, false},
          {TCaretMove::Down, true},
          {TCaretMove::Down, true}},
         u"三行目\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [move, shift] : c.moves) model.Move(move, shift);
        EXPECT_EQ(Selected(model), c.expected);
    }
    model.SelectAll();
    EXPECT_EQ(Selected(model), u"一行目 abc\n二行目\tdef\n三行目\n");
    EXPECT_EQ(model.SelectedBytes(), model.Lines()->Bytes());
    // The selected bytes of each line, and whether its break is selected.
    model.Move(TCaretMove::TextStart, false);
    model.Move(TCaretMove::Right, false);
    model.Move(TCaretMove::Down, true);
    EXPECT_EQ(model.SelectionIn(0).From, 2u);
    EXPECT_EQ(model.SelectionIn(0).To, Sjis("一行目 abc").size());
    EXPECT_TRUE(model.SelectionIn(0).Break);
    EXPECT_EQ(model.SelectionIn(1).To, 2u);
    EXPECT_FALSE(model.SelectionIn(1).Break);
    EXPECT_EQ(model.SelectionIn(2).To, 0u);
}

// The view follows the caret and the page keys, as the text pane's does.
TEST(BigPaneModel, PagesAndTheTextsEndsBringTheCaretIntoView) {
    TBigPaneModel model;
    model.SetLines(LinesOf(NumberedLines(1000)));
    model.SetView(20, 40);
    model.Move(TCaretMove::TextEnd, false);
    EXPECT_EQ(model.FirstLine(), 1000u - 19u) << "the last line at the view's foot";
    model.Move(TCaretMove::TextStart, false);
    EXPECT_EQ(model.FirstLine(), 0u);
    model.Move(TCaretMove::PageDown, false);
    EXPECT_EQ(model.FirstLine(), 20u);
    EXPECT_EQ(model.Caret().Line, 20u);
    model.Move(TCaretMove::Down, true);
    EXPECT_EQ(Selected(model), u"line 20\n");
    model.Move(TCaretMove::PageUp, false);
    EXPECT_EQ(model.FirstLine(), 0u);
    EXPECT_EQ(model.Caret().Line, 1u);
    // A column the view measures is brought into view from either side.
    model.SetLines(LinesOf(std::string(300, 'x')));
    model.RevealColumn(100);
    EXPECT_EQ(model.FirstColumn(), 61u);
    model.RevealColumn(10);
    EXPECT_EQ(model.FirstColumn(), 10u);
}

// A line far wider than the view is laid out around the columns in view,
// from a character's start; units and bytes of the slice map both ways.
TEST(BigPaneModel, SlicesALongLineAroundTheColumnsInView) {
    std::string line;
    while (line.size() < 20000) line += Sjis("0123456789あいう");  // 16 bytes, 13 units
    TBigPaneModel model;
    model.SetLines(LinesOf(line + "\r\nshort\r\n"));
    model.SetView(10, 50);
    EXPECT_EQ(model.SliceOf(1).Bytes, "short") << "a short line is laid out whole";
    for (const std::size_t column : {std::size_t{0}, std::size_t{9601}, std::size_t{9611}, model.LastFirstColumn()}) {
        SCOPED_TRACE(column);
        model.ScrollToColumn(column);
        const TLineSlice slice = model.SliceOf(0);
        EXPECT_EQ(slice.Column, slice.FirstByte);
        EXPECT_LE(slice.FirstByte, column);
        EXPECT_GE(slice.FirstByte + slice.Bytes.size(), std::min(line.size(), column + 50));
        EXPECT_LT(slice.Bytes.size(), 200u) << "only the columns in view";
        // Never from the middle of a double-byte character.
        EXPECT_EQ(CharStartBefore(line, slice.FirstByte, TEncoding::Cp932, 64), slice.FirstByte);
        const std::size_t inside = slice.FirstByte + 20;
        const std::size_t unit = model.UnitOfByte(slice, inside);
        EXPECT_EQ(model.ByteOfUnit(slice, unit), CharStartBefore(line, inside, TEncoding::Cp932, 64));
    }
}

// Rows of the view to lines, above the first row and below the text too.
TEST(BigPaneModel, RowsOfTheViewAreLines) {
    TBigPaneModel model;
    model.SetLines(LinesOf(NumberedLines(100)));
    model.SetView(10, 40);
    model.ScrollToLine(50);
    struct Case {
        double y;
        std::size_t line;
    };
    for (const Case c : {Case{0, 50}, Case{15.9, 50}, Case{16, 51}, Case{-0.5, 49}, Case{-100, 43}, Case{1e6, 100}}) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(model.LineAtRow(TBigPaneModel::RowAt(c.y, 16)), c.line);
    }
    EXPECT_EQ(model.EndLine(), 61u) << "the rows in view and one shown in part";
    model.ScrollToLine(1000);
    EXPECT_EQ(model.FirstLine(), 100u);
    EXPECT_EQ(model.EndLine(), 101u);
}

}  // namespace
