// The window's find bar: find as you type, find next and previous, and go to
// a line, in the pane that had the focus last (the text pane or the big pane
// that covers it). Not a dialog: a strip in the window that leaves the panes
// usable. The rules (matching, wrapping, the words, the line numbers) are
// document/'s TextSearch; this view reads the fields, moves the pane's
// selection and says what happened.
//
// Keys (anywhere in the window): Ctrl+F opens the bar at its find field,
// Ctrl+G at its line field; Enter or F3 finds the next, Shift+Enter or
// Shift+F3 the previous; Esc in the bar closes it and gives the focus back
// to the pane.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "document/TextSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TMemo;

class TFindBar : public QWidget {
    Q_OBJECT
public:
    // A hidden bar in `window` for its two panes, with the window's keys.
    TFindBar(QWidget& window, TMemo& input, TMemo& output);

    void OpenFind();
    void OpenGoTo();
    void Close();
    // Finds the field's text from the selection on (F3, Shift+F3, Enter).
    void FindNext(TFindDirection direction);
    // Goes to the line the line field names (Enter there).
    void GoToLine();

    // The pane the bar works on: the one that had the focus last.
    TMemo& Pane() const { return *pane_; }

    QLineEdit* FindField = nullptr;
    QCheckBox* MatchCase = nullptr;
    QLineEdit* LineField = nullptr;
    // What the last find or go-to said (wrapped, not found, refused).
    QLabel* Message = nullptr;

private:
    // As the field's text changes: from the start of the selection, so that
    // the match grows in place. In a big pane once the typing pauses: the
    // search holds the window (as a busy command) and keys typed meanwhile
    // are dropped.
    void FindTyped();
    // A typed search of a big pane waiting for the typing to pause.
    QTimer typedLater_;
    static constexpr int kTypingPauseMs = 300;
    void Find(TFindDirection direction, bool typed);
    void Say(std::u16string_view words);
    void Open(QLineEdit& field);
    void TakeFocus(QWidget* now);

    QWidget& window_;
    TMemo& input_;
    TMemo& output_;
    TMemo* pane_;
};

// The caret's place in a pane as a label under it says it ("12 行 5 桁"), in
// the text pane or the big pane that covers it.
QString CaretPlaceOf(const TMemo& pane);
