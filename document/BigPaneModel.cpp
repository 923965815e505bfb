/*
 * Keeps a window of rows and columns over a shared, read-only set of lines and turns scroll bar
 * values, caret keys and pointer rows into places in it. Scrolling calls clamp the window through
 * LastTopLine and LastFirstColumn, so those two set the range that the bars report too. Caret
 * moves end in PutCaret, which stores the caret, drops or keeps the anchor and scrolls just enough
 * to show the line. With no lines set, the answers are zeros or empty values and caret moves do
 * nothing.
 */
#include "document/BigPaneModel.h"

#include <cmath>

namespace {

// A position of 0..positions (a page of `page` of them) on a bar that takes
// at most `limit`: one to one where it fits, else scaled, so that the thumb's
// place and size still show where the view is.
TBarState BarOf(std::size_t position, std::size_t positions, std::size_t page, int limit) {
    const auto max = static_cast<std::size_t>(limit);
    // Page is clamped as well, since a tall view over a short text may hold more rows than the bar
    // can count.
    if (positions <= max)
        return {static_cast<int>(positions), static_cast<int>(std::clamp<std::size_t>(page, 1, max)),
                static_cast<int>(position)};
    const double scale = static_cast<double>(max) / static_cast<double>(positions);
    const auto scaled = [&](std::size_t value) {
        return static_cast<int>(std::min(static_cast<double>(max), std::round(static_cast<double>(value) * scale)));
    };
    // With a limit of 100, 1000 positions, a page of 30 and position 500, the scale is 0.1 and the
    // bar gets page 3, value 50. A page that rounds to 0 is raised to 1 so that the thumb keeps a
    // size.
    return {limit, std::max(1, scaled(page)), scaled(position)};
}

// The position a bar's value stands for: the inverse of BarOf.
std::size_t PositionOf(int value, std::size_t positions, int limit) {
    if (value <= 0) return 0;
    const auto max = static_cast<std::size_t>(limit);
    if (positions <= max) return std::min(static_cast<std::size_t>(value), positions);
    // The top value gives the last position exactly, with no rounding that could leave the end of
    // the text out of reach.
    if (value >= limit) return positions;
    const double scale = static_cast<double>(positions) / static_cast<double>(max);
    return std::min(positions, static_cast<std::size_t>(std::llround(static_cast<double>(value) * scale)));
}

// Stops at 0 and at last instead of wrapping, as the positions are unsigned: 3 moved by -5 is 0,
// and 8 moved by 5 with last 10 is 10.
std::size_t Moved(std::size_t from, std::ptrdiff_t by, std::size_t last) {
    if (by < 0) {
        const auto back = static_cast<std::size_t>(-by);
        return from > back ? from - back : 0;
    }
    return std::min(last, from + static_cast<std::size_t>(by));
}

}  // namespace

// A limit below 1 would give BarOf's clamp an upper bound under its lower one and PositionOf a
// zero divisor.
TBigPaneModel::TBigPaneModel(int barLimit) : barLimit_(std::max(1, barLimit)) {}

// The old view and selection are places in the old lines, so they go with them; the view's size
// and the bar limit stay.
void TBigPaneModel::SetLines(std::shared_ptr<const TTextLines> lines) {
    lines_ = std::move(lines);
    firstLine_ = firstColumn_ = 0;
    anchor_ = caret_ = {};
}

void TBigPaneModel::Clear() { SetLines(nullptr); }

void TBigPaneModel::SetView(std::size_t rows, std::size_t columns) {
    rows_ = std::max<std::size_t>(1, rows);
    columns_ = std::max<std::size_t>(1, columns);
    // Widening the view lowers the last first column, so the current one may now lie past it. The
    // first line needs no such step, as LastTopLine does not depend on the rows.
    firstColumn_ = std::min(firstColumn_, LastFirstColumn());
}

// Count() - 1 is unsigned, so this relies on a text having at least one line.
std::size_t TBigPaneModel::LastTopLine() const { return lines_ ? lines_->Count() - 1 : 0; }

std::size_t TBigPaneModel::LastFirstColumn() const {
    // At least the widest line's columns, and room for the caret after it.
    const std::size_t widest = lines_ ? lines_->WidestColumns() + 1 : 0;
    return widest > columns_ ? widest - columns_ : 0;
}

std::size_t TBigPaneModel::EndLine() const {
    if (!lines_) return 0;
    return std::min(lines_->Count(), firstLine_ + rows_ + 1);
}

void TBigPaneModel::ScrollToLine(std::size_t line) { firstLine_ = std::min(line, LastTopLine()); }

void TBigPaneModel::ScrollToColumn(std::size_t column) { firstColumn_ = std::min(column, LastFirstColumn()); }

void TBigPaneModel::ScrollLines(std::ptrdiff_t lines) { firstLine_ = Moved(firstLine_, lines, LastTopLine()); }

void TBigPaneModel::ScrollColumns(std::ptrdiff_t columns) {
    firstColumn_ = Moved(firstColumn_, columns, LastFirstColumn());
}

TBarState TBigPaneModel::VerticalBar() const { return BarOf(firstLine_, LastTopLine(), rows_, barLimit_); }

TBarState TBigPaneModel::HorizontalBar() const { return BarOf(firstColumn_, LastFirstColumn(), columns_, barLimit_); }

void TBigPaneModel::ScrollToVerticalBar(int value) {
    // A value the view already shows stays where it is: on a mapped bar many
    // lines share a value, and a step of one line must not snap back.
    if (value == VerticalBar().Value) return;
    ScrollToLine(PositionOf(value, LastTopLine(), barLimit_));
}

void TBigPaneModel::ScrollToHorizontalBar(int value) {
    if (value == HorizontalBar().Value) return;
    ScrollToColumn(PositionOf(value, LastFirstColumn(), barLimit_));
}

TLineSlice TBigPaneModel::SliceOf(std::size_t line) const {
    if (!lines_) return {};
    const std::string_view bytes = lines_->LineBytes(line);
    if (bytes.size() <= kWholeLineBytes) return {0, bytes, 0};
    // Columns are counted as bytes here: exact for code page 932 text
    // without TABs, and close enough to keep the view where it was asked.
    // From a few columns before the first in view: the characters there
    // reach into the margin, as in the text pane.
    const std::size_t first = firstColumn_;
    const std::size_t before = first > 16 ? first - 16 : 0;
    // The cut must fall on the start of a character, or the decoding would begin in the middle of
    // one. The inner min covers a line that ends before the columns in view.
    const std::size_t start = CharStartBefore(bytes, std::min(before, bytes.size()), lines_->Encoding(), kSliceReach);
    const std::size_t stop = std::min(bytes.size(), first + columns_ + 16);
    const std::size_t end = stop < bytes.size() ? CharStartBefore(bytes, stop, lines_->Encoding(), kSliceReach) : stop;
    // Backing up to a character start can put end before start; the max then gives an empty slice
    // where the unsigned difference would wrap. Column equals start because a byte counts as a
    // column here.
    return {start, bytes.substr(start, std::max(end, start) - start), start};
}

// Adds up the units of the characters from the slice's start. A byte before the slice gives 0, one
// past it the units of the whole slice, and one inside a character counts that character in full.
std::size_t TBigPaneModel::UnitOfByte(const TLineSlice& slice, std::size_t byte) const {
    std::size_t units = 0;
    const std::size_t stop = std::min(byte, slice.FirstByte + slice.Bytes.size());
    for (std::size_t i = slice.FirstByte; i < stop;) {
        const TCharStep step = StepChar(slice.Bytes, i - slice.FirstByte, lines_->Encoding());
        i += step.Bytes;
        units += step.Units;
    }
    return units;
}

std::size_t TBigPaneModel::ByteOfUnit(const TLineSlice& slice, std::size_t unit) const {
    std::size_t units = 0, i = 0;
    while (i < slice.Bytes.size()) {
        const TCharStep step = StepChar(slice.Bytes, i, lines_->Encoding());
        // A unit inside a character stops before it: for a two-unit character at units 3 and 4,
        // unit 4 gives the same byte as unit 3. A unit past the end gives the slice's end.
        if (units + step.Units > unit) break;
        units += step.Units;
        i += step.Bytes;
    }
    return slice.FirstByte + i;
}

std::size_t TBigPaneModel::LineAtRow(std::ptrdiff_t row) const {
    if (!lines_) return 0;
    return Moved(firstLine_, row, lines_->Count() - 1);
}

std::ptrdiff_t TBigPaneModel::RowAt(double y, double rowHeight) {
    // Floor rather than a cast alone, which rounds toward zero: 3 above the top with rows 20 high
    // is row -1, not row 0. The lower bound on the height avoids dividing by zero.
    return static_cast<std::ptrdiff_t>(std::floor(y / std::max(1.0, rowHeight)));
}

std::size_t TBigPaneModel::SelectedBytes() const {
    if (!lines_ || !HasSelection()) return 0;
    const TTextPlace from = SelectionStart();
    const TTextPlace to = SelectionEnd();
    // Subtracts two offsets in the whole text, so the lines between need not be walked.
    return (lines_->LineOffset(to.Line) + to.Byte) - (lines_->LineOffset(from.Line) + from.Byte);
}

TBigPaneModel::TLineSelection TBigPaneModel::SelectionIn(std::size_t line) const {
    const TTextPlace from = SelectionStart();
    const TTextPlace to = SelectionEnd();
    if (!lines_ || from == to || line < from.Line || line > to.Line) return {};
    const std::size_t size = lines_->LineBytes(line).size();
    return {line == from.Line ? from.Byte : 0, line == to.Line ? to.Byte : size, line < to.Line};
}

// Uses lines_ unchecked, so callers test it first.
std::size_t TBigPaneModel::OnCharacter(std::size_t line, std::size_t byte) const {
    return CharStartBefore(lines_->LineBytes(line), byte, lines_->Encoding(), kSliceReach);
}

void TBigPaneModel::RevealCaretLine() {
    if (caret_.Line < firstLine_)
        firstLine_ = caret_.Line;
    else if (caret_.Line >= firstLine_ + rows_)
        firstLine_ = caret_.Line - rows_ + 1;
}

void TBigPaneModel::RevealColumn(std::size_t column) {
    if (column < firstColumn_)
        ScrollToColumn(column);
    else if (column >= firstColumn_ + columns_)
        ScrollToColumn(column - columns_ + 1);
}

bool TBigPaneModel::CaretInLongLine() const {
    // Must use the same threshold as SliceOf, which decides whether the line is cut.
    return lines_ && lines_->LineBytes(caret_.Line).size() > kWholeLineBytes;
}

// The place is stored as given, so it must lie in the current lines. Only the line is revealed
// here; the view measures the caret's column and passes it to RevealColumn.
void TBigPaneModel::PutCaret(TTextPlace at, bool keepAnchor) {
    if (!lines_) return;
    caret_ = at;
    if (!keepAnchor) anchor_ = at;
    RevealCaretLine();
}

void TBigPaneModel::SelectAll() {
    if (!lines_) return;
    anchor_ = {};
    caret_ = lines_->End();
    RevealCaretLine();
}

void TBigPaneModel::Move(TCaretMove move, bool keepAnchor) {
    if (!lines_) return;
    const std::size_t last = lines_->Count() - 1;
    const std::size_t page = rows_;
    // Vertical moves carry the caret's byte offset to the new line, backed up to a character
    // start, since the same offset may fall inside a character there.
    const auto onLine = [&](std::size_t line) { return TTextPlace{line, OnCharacter(line, caret_.Byte)}; };
    const std::size_t lineEnd = lines_->LineBytes(caret_.Line).size();
    TTextPlace to = caret_;
    switch (move) {
    case TCaretMove::Up:
        to = caret_.Line > 0 ? onLine(caret_.Line - 1) : TTextPlace{0, 0};
        break;
    case TCaretMove::Down:
        to = caret_.Line < last ? onLine(caret_.Line + 1) : lines_->End();
        break;
    case TCaretMove::PageUp:
        // The view moves a page, and the caret with it.
        ScrollLines(-static_cast<std::ptrdiff_t>(page));
        // Caret and view move by the same number of lines, so the caret keeps its row unless the
        // start of the text stops one of them.
        to = onLine(caret_.Line > page ? caret_.Line - page : 0);
        break;
    case TCaretMove::PageDown:
        ScrollLines(static_cast<std::ptrdiff_t>(page));
        to = onLine(std::min(last, caret_.Line + page));
        break;
    case TCaretMove::Left:
        if (caret_.Byte == 0)
            to = caret_.Line > 0 ? TTextPlace{caret_.Line - 1, lines_->LineBytes(caret_.Line - 1).size()} : caret_;
        else
            to = {caret_.Line, OnCharacter(caret_.Line, caret_.Byte - 1)};
        break;
    case TCaretMove::Right:
        if (caret_.Byte >= lineEnd)
            to = caret_.Line < last ? TTextPlace{caret_.Line + 1, 0} : TTextPlace{caret_.Line, lineEnd};
        else
            to = {caret_.Line,
                  caret_.Byte + StepChar(lines_->LineBytes(caret_.Line), caret_.Byte, lines_->Encoding()).Bytes};
        break;
    case TCaretMove::LineStart:
        to = {caret_.Line, 0};
        break;
    case TCaretMove::LineEnd:
        to = {caret_.Line, lineEnd};
        break;
    case TCaretMove::TextStart:
        to = {};
        break;
    case TCaretMove::TextEnd:
        to = lines_->End();
        break;
    }
    PutCaret(to, keepAnchor);
}
