/*
 * Paints a large read-only text from kept bytes, decoding and laying out just the rows it needs
 * for each paint, click or caret move and keeping no layout between them. The scroll bars hold the
 * view's position, vertically in lines and horizontally in columns. Painting and hit testing both
 * cut a line with SliceOf(), shape it with LayOut() and place it by the same arithmetic, so a
 * click lands on what was drawn. Caret and anchor are line and byte places, turned into layout
 * positions by UnitOfByte() and back by ByteOfUnit(). Keys and mouse move them through
 * MoveCaret(), which also scrolls.
 */
#include "BigPane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "Application.h"
#include "DocumentText.h"
#include "Memo.h"  // PaneCopyMimeData
#include "PaneTextSink.h"

namespace {

// The margin a text pane's document keeps around its text (QTextDocument's
// default documentMargin), where the first line and column start.
constexpr int kMargin = 4;

// A line of more bytes than this is laid out only around the columns in
// view; shorter lines are laid out whole, as the text pane does.
constexpr std::size_t kWholeLineBytes = std::size_t{4} << 10;
// How far back from the first column in view a slice may start to find the
// start of a character.
constexpr std::size_t kSliceReach = std::size_t{4} << 10;

// The cast relies on QChar and char16_t having the same 16-bit layout. QString copies the units,
// so the source may be a temporary, as it is in LayOut().
QString ToQString(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Qt's scroll bars and text positions take int, while lines and bytes are counted in size_t:
// 3,000,000,000 becomes 2,147,483,647 instead of turning negative.
int ClampToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

}  // namespace

TPaneNote::TPaneNote(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("ReadOnlyNote"));
}

QSize TPaneNote::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 2 * kMargin, metrics.height() + 2};
}

void TPaneNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(kMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

TBigPane::TBigPane(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Both bars stay on whatever the content, so the viewport's size, from which the page steps
    // are worked out, does not change as bars come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A child of the pane, not of the viewport: it does not scroll with the lines, and Qt deletes
    // it with the pane.
    note_ = new TPaneNote(QStringLiteral("大きなテキストのため読み取り専用です（編集できません）"), this);
}

TBigPane::~TBigPane() = default;

void TBigPane::SetLines(std::shared_ptr<const TTextLines> lines, const QFont& font, const QTextOption& option) {
    lines_ = std::move(lines);
    setFont(font);
    viewport()->setFont(font);
    option_ = option;
    // Rows have one fixed height and are found by dividing by it, so a line must never wrap,
    // whatever the caller's option says.
    option_.setWrapMode(QTextOption::NoWrap);
    const QFontMetricsF metrics(font);
    ascent_ = metrics.ascent();
    // As a line of the text pane: QTextLayout rounds its height up.
    lineHeight_ = std::max(
        1, static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()))));
    // Width of one column, the unit of the horizontal bar. At least 1, as is the line height,
    // because both are divisors.
    halfWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(u' '));
    note_->setFixedHeight(note_->sizeHint().height());
    // Reserves a strip below the viewport for the note; resizeEvent() puts the note there.
    setViewportMargins(0, 0, 0, note_->height());
    anchor_ = caret_ = {};
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Must come after the line height and column width are set, since the ranges and page steps
    // are computed from them.
    UpdateScrollBars();
    viewport()->update();
}

void TBigPane::Clear() {
    // Drops only this pane's share; the lines live on while another owner holds them. The places
    // are reset too, as they mean nothing without their lines.
    lines_.reset();
    anchor_ = caret_ = {};
    UpdateScrollBars();
    viewport()->update();
}

QPoint TBigPane::TextOrigin() const { return {kMargin, kMargin}; }

// Counts whole rows only: a viewport 100 high with lines of 15 gives (100 - 4) / 15 = 6. Never
// below 1, so paging always moves and EnsureCaretVisible() can subtract it safely from a line
// below the view.
int TBigPane::VisibleLines() const { return std::max(1, (viewport()->height() - kMargin) / lineHeight_); }

std::size_t TBigPane::FirstVisibleLine() const { return static_cast<std::size_t>(verticalScrollBar()->value()); }

// The bar limits the value to its range, so a line past the end stops at the last one.
void TBigPane::ScrollToLine(std::size_t line) { verticalScrollBar()->setValue(ClampToInt(line)); }

void TBigPane::UpdateScrollBars() {
    // Without lines the count is 1, which gives the range 0 to 0. The count must not be 0 here, or
    // count - 1 would wrap.
    const std::size_t count = lines_ ? lines_->Count() : 1;
    // By lines, as the text pane scrolls: the last line can come to the top.
    verticalScrollBar()->setRange(0, ClampToInt(count - 1));
    verticalScrollBar()->setPageStep(VisibleLines());
    verticalScrollBar()->setSingleStep(1);
    // By columns, so that a line of a gigabyte still fits the bar's range.
    const std::size_t columns = lines_ ? lines_->WidestColumns() + 1 : 0;
    // Columns that fit between the two side margins; a viewport narrower than the margins gives 0,
    // not a negative number.
    const auto shown = static_cast<std::size_t>(std::max(0.0, (viewport()->width() - 2 * kMargin) / halfWidth_));
    // With a widest line of 100 columns and 80 shown, the range ends at 101 - 80 = 21, where
    // columns 21 to 100 are in view: one past the widest line. The comparison keeps the unsigned
    // subtraction from wrapping.
    horizontalScrollBar()->setRange(0, ClampToInt(columns > shown ? columns - shown : 0));
    horizontalScrollBar()->setPageStep(ClampToInt(std::max<std::size_t>(shown, 1)));
    horizontalScrollBar()->setSingleStep(2);
}

void TBigPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the note starts one below it.
    note_->setGeometry(area.left(), area.bottom() + 1, area.width(), note_->height());
    UpdateScrollBars();
}

// Gives the bytes to lay out for one line at the present horizontal scroll. For a long line
// scrolled to column 10000, with 400 pixels of viewport and columns of 8, the slice starts at the
// character at or before byte 9984 and stops near byte 10000 + 51 + 8 = 10059.
TBigPane::TSlice TBigPane::SliceOf(std::size_t, std::string_view bytes) const {
    if (bytes.size() <= kWholeLineBytes) return {0, bytes, 0};
    // Columns are counted as bytes here: exact for code page 932 text
    // without TABs, and close enough to keep the view where it was asked.
    const auto first = static_cast<std::size_t>(horizontalScrollBar()->value());
    // From a few columns before the first in view: the characters there
    // reach into the margin, as in the text pane.
    const std::size_t before = first > 16 ? first - 16 : 0;
    const std::size_t start = CharStartBefore(bytes, std::min(before, bytes.size()), lines_->Encoding(), kSliceReach);
    const auto shown = static_cast<std::size_t>(viewport()->width() / halfWidth_) + 1;
    const std::size_t stop = std::min(bytes.size(), first + shown + 8);
    const std::size_t end = stop < bytes.size() ? CharStartBefore(bytes, stop, lines_->Encoding(), kSliceReach) : stop;
    // Taking the larger of end and start keeps the length from wrapping when the line ends left of
    // the view; the slice is then empty.
    return {start, bytes.substr(start, std::max(end, start) - start), ClampToInt(start)};
}

// Shapes a slice as a single QTextLine. The decoded text must have as many units per character as
// StepChar() reports, or caret, selection and clicks would drift from the glyphs.
std::unique_ptr<QTextLayout> TBigPane::LayOut(const TSlice& slice) const {
    auto layout = std::make_unique<QTextLayout>(
        ToQString(DecodeViewText(slice.Bytes, lines_->Encoding(), TViewBreaks::Lf)), font(), viewport());
    layout->setTextOption(option_);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        // Only one line is created, so it has to be wide enough for the whole slice.
        line.setLineWidth(INT_MAX / 4);
        // The baseline where the pane's own font has it, as in the text pane.
        line.setPosition(QPointF(0, ascent_ - line.ascent()));
    }
    layout->endLayout();
    return layout;
}

// The byte counts from the start of the line, not of the slice. Bytes before the slice give 0 and
// bytes after it give its full length. A byte inside a character counts that character whole: with
// characters of 1, 2 and 1 bytes, one unit each, bytes 2 and 3 both give 2.
std::size_t TBigPane::UnitOfByte(const TSlice& slice, std::size_t byte) const {
    std::size_t units = 0;
    const std::size_t stop = std::min(byte, slice.FirstByte + slice.Bytes.size());
    for (std::size_t i = slice.FirstByte; i < stop;) {
        const TCharStep step = StepChar(slice.Bytes, i - slice.FirstByte, lines_->Encoding());
        i += step.Bytes;
        units += step.Units;
    }
    return units;
}

std::size_t TBigPane::ByteOfUnit(const TSlice& slice, std::size_t unit) const {
    std::size_t units = 0, i = 0;
    while (i < slice.Bytes.size()) {
        const TCharStep step = StepChar(slice.Bytes, i, lines_->Encoding());
        // A unit in the middle of a character, such as between two surrogates, goes back to that
        // character's first byte.
        if (units + step.Units > unit) break;
        units += step.Units;
        i += step.Bytes;
    }
    return slice.FirstByte + i;
}

void TBigPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (!lines_) return;
    const QPalette& colours = palette();
    const std::size_t first = FirstVisibleLine();
    // VisibleLines() leaves out a row cut off at the bottom; the extra rows cover it.
    const std::size_t last = std::min(lines_->Count(), first + static_cast<std::size_t>(VisibleLines()) + 2);
    // The anchor comes after the caret when the selection was extended backwards, so the two are
    // put in order first.
    const TTextPlace from = std::min(anchor_, caret_);
    const TTextPlace to = std::max(anchor_, caret_);
    const qreal scrolled = horizontalScrollBar()->value() * halfWidth_;
    painter.setPen(colours.color(QPalette::Text));
    for (std::size_t line = first; line < last; ++line) {
        const std::string_view bytes = lines_->LineBytes(line);
        const TSlice slice = SliceOf(line, bytes);
        const std::unique_ptr<QTextLayout> layout = LayOut(slice);
        // A slice starting at column 9984 with the bar at 10000 and columns of 8 is drawn at 4 +
        // 79872 - 80000 = -124, which leaves its first characters outside the view. PlaceAt() must
        // use the same sum.
        const QPointF at(kMargin + slice.Column * halfWidth_ - scrolled,
                         kMargin + static_cast<qreal>(line - first) * lineHeight_);
        QList<QTextLayout::FormatRange> selections;
        if (from != to && from.Line <= line && line <= to.Line) {
            // The first selected line starts at the selection's byte, the last ends at its byte,
            // and lines between are selected whole.
            const std::size_t startByte = line == from.Line ? from.Byte : 0;
            const std::size_t endByte = line == to.Line ? to.Byte : bytes.size();
            QTextLayout::FormatRange range;
            const std::size_t start = UnitOfByte(slice, std::max(startByte, slice.FirstByte));
            const std::size_t end = UnitOfByte(slice, endByte);
            range.start = ClampToInt(start);
            range.length = ClampToInt(end > start ? end - start : 0);
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
            // A selected break shows as a space's width after the line.
            if (line < to.Line && endByte >= slice.FirstByte + slice.Bytes.size()) {
                const QTextLine textLine = layout->lineAt(0);
                const qreal x = at.x() + (textLine.isValid() ? textLine.naturalTextWidth() : 0);
                painter.fillRect(QRectF(x, at.y(), halfWidth_, lineHeight_), colours.brush(QPalette::Highlight));
            }
        }
        layout->draw(&painter, at, selections);
        if (caretShown_ && hasFocus() && line == caret_.Line) {
            const QTextLine textLine = layout->lineAt(0);
            // UnitOfByte() holds a caret outside the slice to the slice's nearer edge, so the
            // position stays valid for the layout.
            const qreal x = textLine.isValid() ? textLine.cursorToX(ClampToInt(UnitOfByte(slice, caret_.Byte))) : 0;
            painter.fillRect(QRectF(at.x() + x, at.y(), 1, lineHeight_), colours.brush(QPalette::Text));
        }
    }
}

// Turns a viewport point into a line and byte. Points outside the text are allowed, as a drag can
// leave the viewport: the line is held between the first and the last.
TTextPlace TBigPane::PlaceAt(const QPoint& point) const {
    if (!lines_) return {};
    // Division rounds toward zero, so a point just above the first row would come out as row 0;
    // the extra 1 makes it row -1.
    const int row = (point.y() - kMargin) / lineHeight_ - (point.y() < kMargin ? 1 : 0);
    const std::size_t first = FirstVisibleLine();
    std::size_t line = row < 0 ? (first > static_cast<std::size_t>(-row) ? first + static_cast<std::size_t>(row) : 0)
                               : first + static_cast<std::size_t>(row);
    line = std::min(line, lines_->Count() - 1);
    const std::string_view bytes = lines_->LineBytes(line);
    const TSlice slice = SliceOf(line, bytes);
    const std::unique_ptr<QTextLayout> layout = LayOut(slice);
    const QTextLine textLine = layout->lineAt(0);
    const qreal x = point.x() - (kMargin + slice.Column * halfWidth_ - horizontalScrollBar()->value() * halfWidth_);
    const int unit = textLine.isValid() ? textLine.xToCursor(x) : 0;
    return {line, ByteOfUnit(slice, static_cast<std::size_t>(std::max(0, unit)))};
}

std::size_t TBigPane::OnCharacter(std::size_t line, std::size_t byte) const {
    const std::string_view bytes = lines_->LineBytes(line);
    return CharStartBefore(bytes, byte, lines_->Encoding(), kSliceReach);
}

std::size_t TBigPane::StepLeft(TTextPlace at) const {
    if (at.Byte == 0) return 0;
    // Stepping back one byte can land inside a character, so the place is moved to its start: from
    // byte 6, after a character in bytes 4 and 5, it goes to 5 and then to 4.
    return OnCharacter(at.Line, at.Byte - 1);
}

std::size_t TBigPane::StepRight(TTextPlace at) const {
    const std::string_view bytes = lines_->LineBytes(at.Line);
    if (at.Byte >= bytes.size()) return bytes.size();
    return at.Byte + StepChar(bytes, at.Byte, lines_->Encoding()).Bytes;
}

// Without keepAnchor the anchor follows the caret, which empties the selection; with it the
// selection stretches from the old anchor.
void TBigPane::MoveCaret(TTextPlace to, bool keepAnchor) {
    caret_ = to;
    if (!keepAnchor) anchor_ = to;
    EnsureCaretVisible();
    viewport()->update();
}

void TBigPane::EnsureCaretVisible() {
    if (!lines_) return;
    const std::size_t first = FirstVisibleLine();
    const auto shown = static_cast<std::size_t>(VisibleLines());
    if (caret_.Line < first)
        ScrollToLine(caret_.Line);
    else if (caret_.Line >= first + shown)
        ScrollToLine(caret_.Line - shown + 1);
    // Columns as bytes for a long line; a short line's caret by its layout.
    const std::string_view bytes = lines_->LineBytes(caret_.Line);
    // Bytes and columns differ where a short line has TABs: a caret after one leading TAB is at
    // byte 1 but, at 64 pixels with columns of 8, in column 8. Laying out a whole long line to
    // learn this would cost too much.
    std::size_t column = caret_.Byte;
    if (bytes.size() <= kWholeLineBytes) {
        const TSlice slice{0, bytes, 0};
        const std::unique_ptr<QTextLayout> layout = LayOut(slice);
        const QTextLine textLine = layout->lineAt(0);
        if (textLine.isValid())
            column = static_cast<std::size_t>(
                std::max(0.0, textLine.cursorToX(ClampToInt(UnitOfByte(slice, caret_.Byte))) / halfWidth_));
    }
    QScrollBar* bar = horizontalScrollBar();
    const auto left = static_cast<std::size_t>(bar->value());
    const auto width = static_cast<std::size_t>(std::max(1, bar->pageStep()));
    if (column < left)
        bar->setValue(ClampToInt(column));
    else if (column >= left + width)
        bar->setValue(ClampToInt(column - width + 1));
}

void TBigPane::SelectAll() {
    if (!lines_) return;
    anchor_ = {};
    // With the caret at the end, the view scrolls to the end of the text.
    caret_ = lines_->End();
    EnsureCaretVisible();
    viewport()->update();
}

QString TBigPane::SelectedText() const {
    if (!lines_ || anchor_ == caret_) return {};
    TPaneTextSink sink;
    lines_->Text(std::min(anchor_, caret_), std::max(anchor_, caret_), sink);
    // Text is a member of the sink, which the compiler would copy on return without the explicit
    // move.
    return std::move(sink.Text);
}

QString TBigPane::WholeText() const {
    if (!lines_) return {};
    TPaneTextSink sink;
    lines_->Text({}, lines_->End(), sink);
    return std::move(sink.Text);
}

void TBigPane::Copy() {
    if (!lines_ || anchor_ == caret_) return;
    const TTextPlace from = std::min(anchor_, caret_);
    const TTextPlace to = std::max(anchor_, caret_);
    if (copyCheck_) {
        // Worked out from offsets alone, before SelectedText() builds anything, so a refused copy
        // does not first take the memory. From 100 + 5 to 300 + 10 is 205 bytes.
        const std::size_t bytes = (lines_->LineOffset(to.Line) + to.Byte) - (lines_->LineOffset(from.Line) + from.Byte);
        if (const QString message = copyCheck_(bytes); !message.isEmpty()) {
            TApplication::ShowError(message);
            return;
        }
    }
    // The same formats as the text pane's copy.
    QApplication::clipboard()->setMimeData(PaneCopyMimeData(SelectedText(), font()));
}

void TBigPane::keyPressEvent(QKeyEvent* event) {
    if (!lines_) return event->accept();
    // The shortcuts are matched before the switch, whose default case would swallow them.
    if (event == QKeySequence::Copy) return Copy();
    if (event == QKeySequence::SelectAll) return SelectAll();
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool wholeText = (event->modifiers() & Qt::ControlModifier) != 0;
    const std::size_t last = lines_->Count() - 1;
    const auto page = static_cast<std::size_t>(VisibleLines());
    // Keeps the caret's byte offset on the new line, moved back to a character's start because the
    // same offset may fall inside a character there. No separate column is remembered between
    // moves.
    const auto onLine = [&](std::size_t line) { return TTextPlace{line, OnCharacter(line, caret_.Byte)}; };
    switch (event->key()) {
    case Qt::Key_Up:
        return MoveCaret(caret_.Line > 0 ? onLine(caret_.Line - 1) : TTextPlace{0, 0}, extend);
    case Qt::Key_Down:
        return MoveCaret(caret_.Line < last ? onLine(caret_.Line + 1) : lines_->End(), extend);
    case Qt::Key_PageUp:
        // The view moves by a page before the caret does, so the caret normally keeps its row and
        // MoveCaret() has nothing left to scroll.
        ScrollToLine(FirstVisibleLine() > page ? FirstVisibleLine() - page : 0);
        return MoveCaret(onLine(caret_.Line > page ? caret_.Line - page : 0), extend);
    case Qt::Key_PageDown:
        ScrollToLine(FirstVisibleLine() + page);
        return MoveCaret(onLine(std::min(last, caret_.Line + page)), extend);
    case Qt::Key_Left:
        // A line break counts as one step: Left at a line's start goes to the end of the line
        // before, and Right at its end to the start of the next. At either end of the text the
        // caret stays.
        if (caret_.Byte == 0 && caret_.Line > 0)
            return MoveCaret({caret_.Line - 1, lines_->LineBytes(caret_.Line - 1).size()}, extend);
        return MoveCaret({caret_.Line, StepLeft(caret_)}, extend);
    case Qt::Key_Right:
        if (caret_.Byte >= lines_->LineBytes(caret_.Line).size() && caret_.Line < last)
            return MoveCaret({caret_.Line + 1, 0}, extend);
        return MoveCaret({caret_.Line, StepRight(caret_)}, extend);
    case Qt::Key_Home:
        return MoveCaret(wholeText ? TTextPlace{} : TTextPlace{caret_.Line, 0}, extend);
    case Qt::Key_End:
        return MoveCaret(wholeText ? lines_->End() : TTextPlace{caret_.Line, lines_->LineBytes(caret_.Line).size()},
                         extend);
    default:
        // Typing, pasting, deleting: the text cannot be edited here. Taken,
        // never passed on: the text pane underneath would take it as an edit.
        event->accept();
        return;
    }
}

void TBigPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !lines_) return QAbstractScrollArea::mousePressEvent(event);
    selecting_ = true;
    MoveCaret(PlaceAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void TBigPane::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !lines_) return;
    // Each move outside the viewport gives a place beyond the lines in view, and MoveCaret()
    // scrolls to it, so dragging past an edge extends the selection.
    MoveCaret(PlaceAt(event->position().toPoint()), true);
}

void TBigPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) selecting_ = false;
}

// Qt sends this instead of a second press; handled as a press, a drag begun with the second click
// still selects.
void TBigPane::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TBigPane::contextMenuEvent(QContextMenuEvent* event) {
    // Its own menu: the text pane's underneath would offer to paste.
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("コピー(&C)"), this, &TBigPane::Copy);
    copy->setEnabled(anchor_ != caret_);
    menu.addAction(QStringLiteral("すべて選択(&A)"), this, &TBigPane::SelectAll);
    menu.exec(event->globalPos());
    event->accept();
}

void TBigPane::focusInEvent(QFocusEvent* event) {
    caretShown_ = true;
    // The caret is drawn only with focus, so both focus changes need a repaint; the selection
    // stays visible either way.
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TBigPane::focusOutEvent(QFocusEvent* event) {
    caretShown_ = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}
