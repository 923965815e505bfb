/*
 * Runs the find bar over two panes, either of which may show its text itself or through a big pane
 * that covers it. Shortcuts and field signals lead to Find or GoToLine, which act on pane_, the
 * pane that last had the focus. Find searches a plain pane directly and a big one on a worker
 * thread under the busy state, then moves the selection and reports in Message. Typing in a big
 * pane goes through the typedLater_ timer, which FindNext and Close must stop so that no late
 * search follows.
 */
#include "ui/FindBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTextBlock>

#include <memory>

#include "document/BusyWords.h"
#include "platform/Utf16Text.h"
#include "ui/BusyWork.h"
#include "ui/Memo.h"

namespace {

QShortcut* Key(const QKeySequence& key, QWidget& on, Qt::ShortcutContext context) {
    auto* shortcut = new QShortcut(key, &on);
    shortcut->setContext(context);
    return shortcut;
}

// The focus may sit on a widget inside the pane, so descendants count too; null means that no
// widget has the focus.
bool IsIn(const QWidget* widget, const QWidget& pane) {
    return widget != nullptr && (widget == &pane || pane.isAncestorOf(widget));
}

}  // namespace

// The input pane is the target until a pane takes the focus, so pane_ is never null.
TFindBar::TFindBar(QWidget& window, TMemo& input, TMemo& output)
    : QWidget(&window), window_(window), input_(input), output_(output), pane_(&input) {
    setObjectName(QStringLiteral("FindBar"));
    // A strip of its own over the window's picture.
    setAutoFillBackground(true);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);

    // The fields name themselves by their placeholders: no label beside
    // them, which would show on the window's labels while the bar is hidden.
    FindField = new QLineEdit(this);
    FindField->setObjectName(QStringLiteral("FindField"));
    FindField->setPlaceholderText(QStringLiteral("検索する文字列"));
    MatchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    LineField = new QLineEdit(this);
    LineField->setObjectName(QStringLiteral("LineField"));
    LineField->setPlaceholderText(QStringLiteral("行番号"));
    LineField->setFixedWidth(90);
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("FindMessage"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(4);
    grid->addWidget(FindField, 0, 0, 1, 2);
    grid->addWidget(MatchCase, 0, 2);
    grid->addWidget(LineField, 1, 0);
    grid->addWidget(Message, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    hide();

    typedLater_.setSingleShot(true);
    typedLater_.setInterval(kTypingPauseMs);
    connect(&typedLater_, &QTimer::timeout, this, [this] { Find(TFindDirection::Forward, true); });
    // textEdited reports the user's edits only; setting the field's text from code starts no
    // search.
    connect(FindField, &QLineEdit::textEdited, this, [this] { FindTyped(); });
    connect(MatchCase, &QCheckBox::toggled, this, [this] { FindTyped(); });
    connect(LineField, &QLineEdit::returnPressed, this, [this] { GoToLine(); });
    // Enter finds the next; Shift+Enter the previous (the field's own
    // returnPressed would also take Shift+Enter).
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        connect(Key(QKeySequence(key), *FindField, Qt::WidgetShortcut), &QShortcut::activated, this,
                [this] { FindNext(TFindDirection::Forward); });
        connect(Key(QKeySequence(Qt::SHIFT | key), *FindField, Qt::WidgetShortcut), &QShortcut::activated, this,
                [this] { FindNext(TFindDirection::Backward); });
    }
    // Esc acts only while the focus is in the bar, so it stays free for the rest of the window.
    connect(Key(QKeySequence(Qt::Key_Escape), *this, Qt::WidgetWithChildrenShortcut), &QShortcut::activated, this,
            [this] { Close(); });
    // These shortcuts belong to the window, not the bar, because a hidden widget's shortcuts do
    // not fire and the keys must work while the bar is closed.
    connect(Key(QKeySequence(Qt::CTRL | Qt::Key_F), window, Qt::WindowShortcut), &QShortcut::activated, this,
            [this] { OpenFind(); });
    connect(Key(QKeySequence(Qt::CTRL | Qt::Key_G), window, Qt::WindowShortcut), &QShortcut::activated, this,
            [this] { OpenGoTo(); });
    connect(Key(QKeySequence(Qt::Key_F3), window, Qt::WindowShortcut), &QShortcut::activated, this,
            [this] { FindNext(TFindDirection::Forward); });
    connect(Key(QKeySequence(Qt::SHIFT | Qt::Key_F3), window, Qt::WindowShortcut), &QShortcut::activated, this,
            [this] { FindNext(TFindDirection::Backward); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { TakeFocus(now); });
}

// Focus that goes to the bar, a button or nowhere matches neither pane, so pane_ keeps its last
// value and the search stays in that pane.
void TFindBar::TakeFocus(QWidget* now) {
    if (IsIn(now, input_)) pane_ = &input_;
    if (IsIn(now, output_)) pane_ = &output_;
}

void TFindBar::Open(QLineEdit& field) {
    show();
    // The bar lies over its sibling widgets, so it has to be brought to the front.
    raise();
    field.setFocus(Qt::ShortcutFocusReason);
    field.selectAll();
}

void TFindBar::OpenFind() { Open(*FindField); }
void TFindBar::OpenGoTo() { Open(*LineField); }

void TFindBar::Close() {
    // A search still waiting for the typing to pause must not run once the bar is hidden.
    typedLater_.stop();
    hide();
    Message->clear();
    // The big pane covers the text pane while it shows the text, so the focus must go to the one
    // that can be seen.
    QWidget* pane = pane_->ShowsKept() ? static_cast<QWidget*>(pane_->BigPane()) : pane_;
    pane->setFocus(Qt::OtherFocusReason);
}

void TFindBar::Say(std::u16string_view words) { Message->setText(QStringOf(words)); }

void TFindBar::FindTyped() {
    if (pane_->ShowsKept())
        typedLater_.start();
    else
        Find(TFindDirection::Forward, true);
}

void TFindBar::FindNext(TFindDirection direction) {
    // Typed text not searched yet: Enter or F3 finds it first.
    if (typedLater_.isActive()) {
        typedLater_.stop();
        // This first search goes forward whatever direction was asked, as the pending typed search
        // would have done.
        Find(TFindDirection::Forward, true);
        return;
    }
    // With the bar hidden but text left in the field, the bar opens and the search runs at once;
    // with an empty field it only opens and waits for text.
    if (!isVisible() || FindField->text().isEmpty()) {
        OpenFind();
        if (FindField->text().isEmpty()) return;
    }
    Find(direction, false);
}

void TFindBar::Find(TFindDirection direction, bool typed) {
    const TFindQuery query{std::u16string(Utf16View(FindField->text())), MatchCase->isChecked()};
    if (query.Text.empty()) {
        // An emptied field also clears the last message, which spoke of other text; the selection
        // stays.
        Message->clear();
        return;
    }
    const bool forward = direction == TFindDirection::Forward;
    bool wrapped = false;
    if (pane_->ShowsKept()) {
        TBigPane& big = *pane_->BigPane();
        const TBigPaneModel& model = big.Model();
        // With a selection from 5 to 8, the next match is sought from 8, so the current one is not
        // found again; typing and searching backward start from 5.
        const TTextPlace from = forward && !typed ? model.SelectionEnd() : model.SelectionStart();
        // A big text is searched off the GUI thread under the busy state:
        // Esc abandons it with the selection as it was.
        auto result = std::make_shared<TLinesFind>();
        {
            const TBusySpan busy(window_, kFindingWords);
            // The worker gets its own query and start and the pointer to the lines, so it touches
            // no widget. The result is shared with it and read below once the wait is over.
            RunBusyStoppable([lines = big.Lines(), from, query, direction, result](const TStopFlag& stop) {
                *result = FindInLines(*lines, from, query, direction, &stop);
            });
        }
        if (result->Outcome == TFindOutcome::Stopped) {
            Message->clear();
            return;
        }
        if (result->Outcome == TFindOutcome::NotFound) {
            Say(kFindNotFound);
            return;
        }
        big.Select(result->Match.Start, result->Match.End);
        wrapped = result->Match.Wrapped;
    } else {
        QTextCursor cursor = pane_->textCursor();
        const QString text = pane_->toPlainText();
        // The same start rule as for the big pane, here in UTF-16 units, which index both the
        // plain text and the cursor's positions.
        const auto from = static_cast<std::size_t>(forward && !typed ? cursor.selectionEnd() : cursor.selectionStart());
        const auto match = FindInText(Utf16View(text), from, query, direction);
        if (!match) {
            Say(kFindNotFound);
            return;
        }
        // The first call sets the anchor at the match's start and the second moves only the caret
        // to its end, which selects the match.
        cursor.setPosition(static_cast<int>(match->Start));
        cursor.setPosition(static_cast<int>(match->Start + match->Length), QTextCursor::KeepAnchor);
        pane_->setTextCursor(cursor);
        pane_->ensureCursorVisible();
        wrapped = match->Wrapped;
    }
    if (wrapped)
        Say(forward ? kFindWrappedForward : kFindWrappedBackward);
    else
        Message->clear();
}

void TFindBar::GoToLine() {
    const std::size_t count =
        pane_->ShowsKept() ? pane_->BigPane()->Lines()->Count() : static_cast<std::size_t>(pane_->blockCount());
    // The line is counted from 0, as findBlockByNumber expects; a refused entry leaves the
    // selection and the focus where they are.
    const auto line = LineToGoTo(Utf16View(LineField->text()), count);
    if (!line) {
        Say(LineOutOfRangeText(count));
        return;
    }
    Message->clear();
    if (pane_->ShowsKept()) {
        // Equal ends select nothing and put the caret at the start of the line.
        pane_->BigPane()->Select({*line, 0}, {*line, 0});
        pane_->BigPane()->setFocus(Qt::OtherFocusReason);
    } else {
        QTextCursor cursor(pane_->document()->findBlockByNumber(static_cast<int>(*line)));
        pane_->setTextCursor(cursor);
        pane_->ensureCursorVisible();
        pane_->setFocus(Qt::OtherFocusReason);
    }
}

QString CaretPlaceOf(const TMemo& pane) {
    if (pane.ShowsKept()) {
        const TBigPaneModel& model = pane.BigPane()->Model();
        const TTextPlace caret = model.Caret();
        const TTextLines& lines = *model.Lines();
        // The big pane keeps the caret as a byte offset, so the column depends on the text's
        // encoding; the text pane below counts UTF-16 units.
        return QStringOf(
            CaretPlaceText(caret.Line, ColumnOfByte(lines.LineBytes(caret.Line), caret.Byte, lines.Encoding())));
    }
    // Blocks are the text's own lines, so a line wrapped on the screen still counts as one.
    const QTextCursor cursor = pane.textCursor();
    const QString block = cursor.block().text();
    return QStringOf(
        CaretPlaceText(static_cast<std::size_t>(cursor.blockNumber()),
                       ColumnOfUnit(Utf16View(block), static_cast<std::size_t>(cursor.positionInBlock()))));
}
