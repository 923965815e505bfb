// What a big pane shows and where, without a toolkit: the read-only view of
// kept lines (TTextLines) that the Qt window's TBigPane and a Win32 big pane
// both draw. It works in rows, columns (character cells of half the
// full-width size) and bytes of a line; the view gives it the rows and
// columns that fit and draws the lines, slices and selection it names.
//
// It keeps the first line and column in view, the selection (anchor and
// caret), the caret's moves by key, the part of a long line that is laid
// out, and the scroll bars' range, page and position: a bar counts in an
// int, so a text of more lines (or a line of more columns) than a bar can
// count is mapped onto the bar's range, while its arrows still step by one
// line and its track by a page.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <string_view>

#include "document/TextLines.h"

// A scroll bar as the view sets it: minimum 0, this maximum, page and value.
struct TBarState {
    int Maximum = 0;
    int Page = 1;
    int Value = 0;
    friend bool operator==(const TBarState&, const TBarState&) = default;
};

// The part of a line that is laid out: all of it, or for a line far wider
// than the view the characters around the columns in view.
struct TLineSlice {
    std::size_t FirstByte = 0;
    std::string_view Bytes;
    std::size_t Column = 0;  // the column the slice starts at
};

// What moves the caret: the keys of a read-only text pane.
enum class TCaretMove { Up, Down, PageUp, PageDown, Left, Right, LineStart, LineEnd, TextStart, TextEnd };

class TBigPaneModel {
public:
    // A line of more bytes than this is laid out only around the columns in
    // view; shorter lines are laid out whole, as the text pane does.
    static constexpr std::size_t kWholeLineBytes = std::size_t{4} << 10;
    // How far back from the first column in view a slice may start to find
    // the start of a character.
    static constexpr std::size_t kSliceReach = std::size_t{4} << 10;

    // `barLimit`: the largest value the view's scroll bars take (an int's
    // largest by default; a test maps a few lines onto a small bar).
    explicit TBigPaneModel(int barLimit = INT_MAX);

    // Shows these lines from the top, nothing selected.
    void SetLines(std::shared_ptr<const TTextLines> lines);
    void Clear();
    const std::shared_ptr<const TTextLines>& Lines() const { return lines_; }

    // The whole rows and the columns that fit the view (at least one each).
    void SetView(std::size_t rows, std::size_t columns);
    std::size_t Rows() const { return rows_; }
    std::size_t Columns() const { return columns_; }

    // The first line and column in view. The last line can come to the top,
    // as in the text pane; the last columns to the view's right edge.
    std::size_t FirstLine() const { return firstLine_; }
    std::size_t FirstColumn() const { return firstColumn_; }
    void ScrollToLine(std::size_t line);
    void ScrollToColumn(std::size_t column);
    void ScrollLines(std::ptrdiff_t lines);
    void ScrollColumns(std::ptrdiff_t columns);
    std::size_t LastTopLine() const;
    std::size_t LastFirstColumn() const;
    // The lines drawn: the rows in view, and one more that shows in part.
    std::size_t EndLine() const;

    // The scroll bars, and the view brought to where a bar was moved. A
    // step of a bar (its arrows) is a line or two columns, a page the rows
    // or columns in view, whatever the mapping.
    TBarState VerticalBar() const;
    TBarState HorizontalBar() const;
    void ScrollToVerticalBar(int value);
    void ScrollToHorizontalBar(int value);

    // The part of a line that is laid out.
    TLineSlice SliceOf(std::size_t line) const;
    // The UTF-16 unit in a slice's text where a byte of its line is, and the
    // byte at a unit (the start of the character that holds it).
    std::size_t UnitOfByte(const TLineSlice& slice, std::size_t byte) const;
    std::size_t ByteOfUnit(const TLineSlice& slice, std::size_t unit) const;

    // The line at a row of the view (above it for a negative row), the last
    // line below the text.
    std::size_t LineAtRow(std::ptrdiff_t row) const;
    // The row of the view that a point `y` below the first row's top is in,
    // for rows `rowHeight` high (any unit, one for both).
    static std::ptrdiff_t RowAt(double y, double rowHeight);

    // The selection: the anchor stays where it began, the caret moves.
    TTextPlace Anchor() const { return anchor_; }
    TTextPlace Caret() const { return caret_; }
    bool HasSelection() const { return anchor_ != caret_; }
    TTextPlace SelectionStart() const { return std::min(anchor_, caret_); }
    TTextPlace SelectionEnd() const { return std::max(anchor_, caret_); }
    // The bytes a copy of the selection reads (breaks counted as the bytes
    // hold them).
    std::size_t SelectedBytes() const;
    // The selected bytes of a line, [from, to), and whether its break is
    // selected too.
    struct TLineSelection {
        std::size_t From = 0;
        std::size_t To = 0;
        bool Break = false;
    };
    TLineSelection SelectionIn(std::size_t line) const;

    // Puts the caret at a place (keeping the anchor to select) and brings
    // its line into view.
    void PutCaret(TTextPlace at, bool keepAnchor);
    void Move(TCaretMove move, bool keepAnchor);
    void SelectAll();
    // Brings the caret's column (as the view measures it) into view.
    void RevealColumn(std::size_t column);
    // Whether the caret's line is laid out in slices: there a byte counts as
    // a column, and the caret's column is its byte.
    bool CaretInLongLine() const;

private:
    void RevealCaretLine();
    std::size_t OnCharacter(std::size_t line, std::size_t byte) const;

    std::shared_ptr<const TTextLines> lines_;
    int barLimit_ = INT_MAX;
    std::size_t rows_ = 1;
    std::size_t columns_ = 1;
    std::size_t firstLine_ = 0;
    std::size_t firstColumn_ = 0;
    TTextPlace anchor_;
    TTextPlace caret_;
};
