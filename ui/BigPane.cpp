/*
 * Keys, mouse, wheel and bar actions are turned into calls on model_, which holds the caret,
 * selection and scroll position; the widget then refreshes the bars and repaints from what the
 * model reports. Painting, hit testing and caret reveal share one path: take a line's slice from
 * the model, lay it out with LayOut, and place it with SliceOrigin, so a click lands where the
 * text was drawn. Positions in the model are bytes, while Qt's layouts count UTF-16 units, so each
 * crossing goes through UnitOfByte or ByteOfUnit. SetLines must measure the font before
 * UpdateView, which divides by those measures to find the rows and columns in view.
 */
#include "ui/BigPane.h"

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
#include <optional>

#include "document/DocumentText.h"
#include "platform/Application.h"
#include "platform/Utf16Text.h"
#include "ui/Memo.h"  // PaneCopyMimeData

namespace {

// The margin a text pane's document keeps around its text (QTextDocument's
// default documentMargin), where the first line and column start.
constexpr int kMargin = 4;

// Qt's text positions are int. A larger size is held at INT_MAX, where a plain cast could turn it
// negative.
int ClampToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

// Measuring and painting the note must use the same flags: if they wrapped differently, the height
// from HeightFor would not fit the painted text.
constexpr int kNoteFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

}  // namespace

TPaneNote::TPaneNote(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("ReadOnlyNote"));
    setAutoFillBackground(false);
}

// The wrap width leaves kMargin at each side, as painting does: a width of 200 wraps at 192. The
// max keeps the width positive while the pane is still tiny. Text 16 pixels high gives a note of
// 21.
int TPaneNote::HeightFor(int width) const {
    const QFontMetrics metrics(font());
    const QRect text =
        metrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * kMargin), INT_MAX / 4), kNoteFlags, text_);
    // A pixel of line above, and two of room around the text.
    return text.height() + 1 + 4;
}

void TPaneNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.brush(QPalette::ToolTipBase));
    painter.fillRect(QRect(0, 0, width(), 1), colours.brush(QPalette::Mid));
    painter.setPen(colours.color(QPalette::ToolTipText));
    // The rectangle starts below the one-pixel line and is inset as HeightFor assumed. At a height
    // of 21 it is 20 high, so centring 16 pixels of text leaves two above and two below.
    painter.drawText(rect().adjusted(kMargin, 1, -kMargin, 0), kNoteFlags, text_);
}

TBigPane::TBigPane(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note_ = new TPaneNote(QStringLiteral("大きなテキストのため読み取り専用です（編集できません）"), this);
    // The bars' arrows and track step by the model's lines and pages, and a
    // drag goes where the model maps the bar's value, however many lines a
    // value stands for.
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, orientation](int action) { BarAction(orientation, action); });
        connect(bar, &QScrollBar::valueChanged, this, [this, orientation](int value) { BarMoved(orientation, value); });
    }
    UpdateBars();
}

TBigPane::~TBigPane() = default;

void TBigPane::SetLines(std::shared_ptr<const TTextLines> lines, const QFont& font, const QTextOption& option) {
    model_.SetLines(std::move(lines));
    setFont(font);
    viewport()->setFont(font);
    option_ = option;
    // LayOut makes a single QTextLine for each slice, so the caller's wrap mode must not split the
    // text: anything wrapped onto a second line would not be drawn.
    option_.setWrapMode(QTextOption::NoWrap);
    const QFontMetricsF metrics(font);
    // LayOut lines up each slice's baseline with this value, so it must come from the same font
    // that was just set on the pane.
    ascent_ = metrics.ascent();
    // As a line of the text pane: QTextLayout rounds its height up.
    lineHeight_ = std::max(
        1, static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()))));
    // Both measures are divisors later, so each is kept at 1 or more. This one is the width of a
    // column: a space's advance, used to turn pixels into columns and back.
    halfWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(u' '));
    UpdateView();
    viewport()->update();
    emit Moved();
}

void TBigPane::Clear() {
    model_.Clear();
    UpdateBars();
    viewport()->update();
    emit Moved();
}

QPoint TBigPane::TextOrigin() const { return {kMargin, kMargin}; }

void TBigPane::ScrollToLine(std::size_t line) {
    model_.ScrollToLine(line);
    Changed();
}

// The order matters. The note's height depends on the viewport's width, and the bottom margin it
// needs then shortens the viewport, so rows are counted only after the margin is set. Setting
// margins can resize the viewport and come back here through resizeEvent; the comparison ends
// that, because a bottom margin leaves the width, and so the note's height, unchanged.
void TBigPane::UpdateView() {
    const int noteHeight = note_->HeightFor(viewport()->width());
    if (noteHeight != note_->height() || viewportMargins().bottom() != noteHeight) {
        note_->setFixedHeight(noteHeight);
        setViewportMargins(0, 0, 0, noteHeight);
    }
    const QRect area = viewport()->geometry();
    note_->setGeometry(area.left(), area.bottom() + 1, area.width(), noteHeight);
    // Integer division counts only rows that fit whole: a viewport 330 high with lines of 16 gives
    // 326 / 16 = 20. The model is still told of one row and one column when the pane is too small
    // for either.
    const int rows = (viewport()->height() - kMargin) / lineHeight_;
    const qreal columns = (viewport()->width() - 2 * kMargin) / halfWidth_;
    model_.SetView(static_cast<std::size_t>(std::max(1, rows)), static_cast<std::size_t>(std::max(1.0, columns)));
    UpdateBars();
}

// The range goes in before the value because a scroll bar clamps its value to the current range.
// Changing the range can itself move the old value and emit valueChanged, so settingBars_ is
// raised before the first call; otherwise BarMoved would scroll the model to a half-updated bar.
void TBigPane::UpdateBars() {
    // Set from the model; the bars' own signals are not taken as moves.
    settingBars_ = true;
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        const TBarState state = orientation == Qt::Vertical ? model_.VerticalBar() : model_.HorizontalBar();
        bar->setRange(0, state.Maximum);
        bar->setPageStep(state.Page);
        bar->setSingleStep(1);
        bar->setValue(state.Value);
    }
    settingBars_ = false;
}

// The common last step after the model has moved. Call it after the change, since the bars and the
// listeners of Moved read the model's new state.
void TBigPane::Changed() {
    UpdateBars();
    viewport()->update();
    emit Moved();
}

// Qt emits actionTriggered once it has moved the slider position but before it takes that position
// as the value. Setting the position here therefore replaces Qt's own step with the place the
// model reached.
void TBigPane::BarAction(Qt::Orientation orientation, int action) {
    const bool vertical = orientation == Qt::Vertical;
    const auto page = static_cast<std::ptrdiff_t>(vertical ? model_.Rows() : model_.Columns());
    // An arrow click moves one line vertically but two columns sideways; a page is the number of
    // rows or columns the model has in view.
    const std::ptrdiff_t step = vertical ? 1 : 2;
    const auto scroll = [&](std::ptrdiff_t by) { vertical ? model_.ScrollLines(by) : model_.ScrollColumns(by); };
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        scroll(step);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scroll(-step);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scroll(page);
        break;
    case QAbstractSlider::SliderPageStepSub:
        scroll(-page);
        break;
    case QAbstractSlider::SliderToMinimum:
        vertical ? model_.ScrollToLine(0) : model_.ScrollToColumn(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        vertical ? model_.ScrollToLine(model_.LastTopLine()) : model_.ScrollToColumn(model_.LastFirstColumn());
        break;
    default:
        return;  // a drag: BarMoved takes the value
    }
    // Where the model's step went, not the bar's own step of one value.
    const TBarState state = vertical ? model_.VerticalBar() : model_.HorizontalBar();
    settingBars_ = true;
    (vertical ? verticalScrollBar() : horizontalScrollBar())->setSliderPosition(state.Value);
    settingBars_ = false;
    viewport()->update();
}

// Carries drags from the bar to the model. The bars are not set again from here, so the handle
// stays where the drag put it.
void TBigPane::BarMoved(Qt::Orientation orientation, int value) {
    if (settingBars_) return;
    if (orientation == Qt::Vertical)
        model_.ScrollToVerticalBar(value);
    else
        model_.ScrollToHorizontalBar(value);
    viewport()->update();
}

void TBigPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateView();
}

// The line width is far beyond any real text, so the whole slice stays on one line. A fallback
// font may have a taller ascent than the pane's: with 12 for the pane and 15 for the line, the
// line is placed at -3 and its baseline still falls at 12.
std::unique_ptr<QTextLayout> TBigPane::LayOut(const TLineSlice& slice) const {
    auto layout = std::make_unique<QTextLayout>(
        QStringOf(DecodeViewText(slice.Bytes, Lines()->Encoding(), TViewBreaks::Lf)), font(), viewport());
    layout->setTextOption(option_);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(INT_MAX / 4);
        // The baseline where the pane's own font has it, as in the text pane.
        line.setPosition(QPointF(0, ascent_ - line.ascent()));
    }
    layout->endLayout();
    return layout;
}

// Both counts are unsigned, so they are converted before subtracting: a slice may start left of
// the first column in view. With Column 90, FirstColumn 100 and a column width of 8, x is 4 - 80 =
// -76, and the part left of the viewport is clipped.
QPointF TBigPane::SliceOrigin(const TLineSlice& slice, std::size_t line) const {
    const auto columns = static_cast<qreal>(slice.Column) - static_cast<qreal>(model_.FirstColumn());
    const auto row = static_cast<qreal>(line) - static_cast<qreal>(model_.FirstLine());
    return {kMargin + columns * halfWidth_, kMargin + row * lineHeight_};
}

void TBigPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (!Lines()) return;
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    for (std::size_t line = model_.FirstLine(); line < model_.EndLine(); ++line) {
        const TLineSlice slice = model_.SliceOf(line);
        const std::unique_ptr<QTextLayout> layout = LayOut(slice);
        const QPointF at = SliceOrigin(slice, line);
        QList<QTextLayout::FormatRange> selections;
        if (const TBigPaneModel::TLineSelection selected = model_.SelectionIn(line);
            selected.To > selected.From || selected.Break) {
            QTextLayout::FormatRange range;
            // A selection may begin left of the slice, so its start is moved up to the slice's
            // first byte: From 100 with FirstByte 500 highlights from 500. If it also ends before
            // the slice, end is not past start and the length becomes 0 instead of wrapping.
            const std::size_t start = model_.UnitOfByte(slice, std::max(selected.From, slice.FirstByte));
            const std::size_t end = model_.UnitOfByte(slice, selected.To);
            range.start = ClampToInt(start);
            range.length = ClampToInt(end > start ? end - start : 0);
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
            // A selected break shows as a space's width after the line.
            if (selected.Break && selected.To >= slice.FirstByte + slice.Bytes.size()) {
                // Reached only when the selection runs to the slice's last byte or beyond, so a
                // slice cut short of the selected end shows no break. The natural text width is
                // used because the line's set width is the huge one from LayOut.
                const QTextLine textLine = layout->lineAt(0);
                const qreal x = at.x() + (textLine.isValid() ? textLine.naturalTextWidth() : 0);
                painter.fillRect(QRectF(x, at.y(), halfWidth_, lineHeight_), colours.brush(QPalette::Highlight));
            }
        }
        layout->draw(&painter, at, selections);
        // Drawn after the text so that it stays visible over a highlight. The layout supplies x,
        // which keeps the caret right after tabs and wide characters, where counting columns would
        // drift.
        if (caretShown_ && hasFocus() && line == model_.Caret().Line) {
            const QTextLine textLine = layout->lineAt(0);
            const qreal x =
                textLine.isValid() ? textLine.cursorToX(ClampToInt(model_.UnitOfByte(slice, model_.Caret().Byte))) : 0;
            painter.fillRect(QRectF(at.x() + x, at.y(), 1, lineHeight_), colours.brush(QPalette::Text));
        }
    }
}

// The reverse of painting: the row gives the line, then x is taken relative to the slice's own
// origin, so a slice starting left of the view is still hit correctly. Qt returns a position
// between characters, which is mapped back to a byte of the whole line.
TTextPlace TBigPane::PlaceAt(const QPoint& point) const {
    if (!Lines()) return {};
    const std::size_t line = model_.LineAtRow(TBigPaneModel::RowAt(point.y() - kMargin, lineHeight_));
    const TLineSlice slice = model_.SliceOf(line);
    const std::unique_ptr<QTextLayout> layout = LayOut(slice);
    const QTextLine textLine = layout->lineAt(0);
    const qreal x = point.x() - SliceOrigin(slice, line).x();
    const int unit = textLine.isValid() ? textLine.xToCursor(x) : 0;
    return {line, model_.ByteOfUnit(slice, static_cast<std::size_t>(std::max(0, unit)))};
}

// Ends in Changed, so callers that move the caret need no refresh of their own. For a short line
// the caret's pixel position becomes columns: 120 pixels at a column width of 8 is column 15,
// however many bytes come before it.
void TBigPane::RevealCaretColumn() {
    if (!Lines()) return;
    // Columns as bytes for a long line; a short line's caret by its layout.
    std::size_t column = model_.Caret().Byte;
    if (!model_.CaretInLongLine()) {
        const TLineSlice slice = model_.SliceOf(model_.Caret().Line);
        const std::unique_ptr<QTextLayout> layout = LayOut(slice);
        const QTextLine textLine = layout->lineAt(0);
        if (textLine.isValid())
            column = static_cast<std::size_t>(std::max(
                0.0, textLine.cursorToX(ClampToInt(model_.UnitOfByte(slice, model_.Caret().Byte))) / halfWidth_));
    }
    model_.RevealColumn(column);
    Changed();
}

void TBigPane::SelectAll() {
    model_.SelectAll();
    RevealCaretColumn();
}

// The first call drops the old selection and fixes the starting end; the second extends from
// there. Swapping them would leave the caret at `from`.
void TBigPane::Select(TTextPlace from, TTextPlace to) {
    model_.PutCaret(from, false);
    model_.PutCaret(to, true);
    RevealCaretColumn();
}

QString TBigPane::SelectedText() const {
    if (!Lines() || !model_.HasSelection()) return {};
    QString text;
    TStringSink sink(text);
    Lines()->Text(model_.SelectionStart(), model_.SelectionEnd(), sink);
    return text;
}

QString TBigPane::WholeText() const {
    if (!Lines()) return {};
    QString text;
    TStringSink sink(text);
    Lines()->Text({}, Lines()->End(), sink);
    return text;
}

void TBigPane::Copy() {
    if (!model_.HasSelection()) return;
    if (copyCheck_) {
        // The check gets the byte count before SelectedText builds the string, so a refused copy
        // does not first allocate the text it was refused for.
        if (const QString message = copyCheck_(model_.SelectedBytes()); !message.isEmpty()) {
            TApplication::ShowError(message);
            return;
        }
    }
    // The same formats as the text pane's copy.
    QApplication::clipboard()->setMimeData(PaneCopyMimeData(SelectedText(), font()));
}

void TBigPane::keyPressEvent(QKeyEvent* event) {
    if (!Lines()) return event->accept();
    if (event == QKeySequence::Copy) return Copy();
    if (event == QKeySequence::SelectAll) return SelectAll();
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    // Control matters only for Home and End here: Ctrl+Shift+End extends to the end of the text,
    // while Ctrl with an arrow moves as the arrow alone does.
    const bool wholeText = (event->modifiers() & Qt::ControlModifier) != 0;
    std::optional<TCaretMove> move;
    switch (event->key()) {
    case Qt::Key_Up:
        move = TCaretMove::Up;
        break;
    case Qt::Key_Down:
        move = TCaretMove::Down;
        break;
    case Qt::Key_PageUp:
        move = TCaretMove::PageUp;
        break;
    case Qt::Key_PageDown:
        move = TCaretMove::PageDown;
        break;
    case Qt::Key_Left:
        move = TCaretMove::Left;
        break;
    case Qt::Key_Right:
        move = TCaretMove::Right;
        break;
    case Qt::Key_Home:
        move = wholeText ? TCaretMove::TextStart : TCaretMove::LineStart;
        break;
    case Qt::Key_End:
        move = wholeText ? TCaretMove::TextEnd : TCaretMove::LineEnd;
        break;
    default:
        break;
    }
    // Typing, pasting, deleting: the text cannot be edited here. Taken,
    // never passed on: the text pane underneath would take it as an edit.
    event->accept();
    if (!move) return;
    model_.Move(*move, extend);
    RevealCaretColumn();
}

// With Shift the press extends the present selection; without it a new one starts at the point.
// selecting_ then lets mouseMoveEvent extend it until the left button is released.
void TBigPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !Lines()) return QAbstractScrollArea::mousePressEvent(event);
    selecting_ = true;
    model_.PutCaret(PlaceAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
    RevealCaretColumn();
}

void TBigPane::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !Lines()) return;
    model_.PutCaret(PlaceAt(event->position().toPoint()), true);
    RevealCaretColumn();
}

void TBigPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) selecting_ = false;
}

// Qt sends the second press of a quick pair as a double click instead of a press. Without
// forwarding it, that click would neither place the caret nor start a drag.
void TBigPane::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TBigPane::wheelEvent(QWheelEvent* event) {
    // Up and down by the model's lines (a bar's value may stand for many);
    // sideways as the bar takes it.
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0 || delta.x() != 0 || (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) != 0)
        return QAbstractScrollArea::wheelEvent(event);
    // Small deltas add up until they make a notch of 120: three of 50 give one notch and leave 30.
    // Division truncates toward zero, so scrolling the other way works alike, -150 giving -1 and
    // leaving -30. A positive delta means up, hence the negated line count below.
    wheelRest_ += delta.y();
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    model_.ScrollLines(-static_cast<std::ptrdiff_t>(notches) * QApplication::wheelScrollLines());
    Changed();
    event->accept();
}

void TBigPane::contextMenuEvent(QContextMenuEvent* event) {
    // Its own menu: the text pane's underneath would offer to paste.
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("コピー(&C)"), this, &TBigPane::Copy);
    // The menu is built anew for each request, so the selection's state at this moment decides
    // whether Copy is offered.
    copy->setEnabled(model_.HasSelection());
    menu.addAction(QStringLiteral("すべて選択(&A)"), this, &TBigPane::SelectAll);
    menu.exec(event->globalPos());
    event->accept();
}

void TBigPane::focusInEvent(QFocusEvent* event) {
    caretShown_ = true;
    // The caret is painted only while caretShown_ is set, so gaining or losing focus needs a
    // repaint to make it appear or vanish.
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TBigPane::focusOutEvent(QFocusEvent* event) {
    caretShown_ = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}
