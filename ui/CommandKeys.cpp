/*
 * Wires the window's keyboard shortcuts to its buttons, and empties a text pane through a cursor
 * edit.
 */
#include "ui/CommandKeys.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>

namespace {

void Bind(QWidget& window, const QKeySequence& keys, QAbstractButton& button) {
    auto* shortcut = new QShortcut(keys, &window);
    shortcut->setContext(Qt::WindowShortcut);
    // click() does nothing for a disabled button.
    QObject::connect(shortcut, &QShortcut::activated, &button, &QAbstractButton::click);
}

}  // namespace

void BindCommandKeys(QWidget& window, QAbstractButton& load, QAbstractButton& save, QAbstractButton& convert) {
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_O), load);
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_S), save);
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
    // bound.
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_Return), convert);
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_Enter), convert);
}

void ClearUndoably(QPlainTextEdit& pane) {
    QTextCursor all(pane.document());
    // Removing a selection goes on the document's undo stack, while QPlainTextEdit::clear() would
    // drop the undo history.
    all.select(QTextCursor::Document);
    all.removeSelectedText();
}
