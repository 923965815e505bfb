// A read-only pane for texts too large to lay out: it shows kept bytes
// (TTextLines) and lays out only the lines in view, in the font, line height,
// tab stops and columns of the text pane it stands in for (TMemo), so that
// the same lines give the same pixels. A line far wider than the pane is laid
// out only around the columns in view. Scrolling by wheel, bar and keys;
// selection by mouse and keys, Select all and Ctrl+C with the clipboard
// formats of TMemo. It cannot be edited: a note under the lines says so.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTextOption>

#include <cstddef>
#include <functional>
#include <memory>

#include "TextLines.h"

class QTextLayout;

// The line under a big pane's text that says it cannot be edited: painted
// text, not one of the window's labels (whose places and fonts the stored
// layout sets).
class TPaneNote : public QWidget {
public:
    TPaneNote(const QString& text, QWidget* parent);
    const QString& Text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class TBigPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TBigPane(QWidget* parent = nullptr);
    ~TBigPane() override;

    // Shows these lines from the top, nothing selected, laid out with this
    // font and these text options (tab stops).
    void SetLines(std::shared_ptr<const TTextLines> lines, const QFont& font, const QTextOption& option);
    // Shows nothing and lets the lines go.
    void Clear();
    const std::shared_ptr<const TTextLines>& Lines() const { return lines_; }

    void SelectAll();
    // The selected text as the pane's text has it (every break '\n').
    QString SelectedText() const;
    // All of it.
    QString WholeText() const;
    // The first line in view.
    std::size_t FirstVisibleLine() const;
    void ScrollToLine(std::size_t line);
    // Where the lines are drawn in the viewport: the first line's top left.
    QPoint TextOrigin() const;
    int LineHeight() const { return lineHeight_; }

    // Asked before a copy: an empty answer lets it go to the clipboard, any
    // other is the message shown instead (a copy as large as the memory).
    using TCopyCheck = std::function<QString(std::size_t bytes)>;
    void SetCopyCheck(TCopyCheck check) { copyCheck_ = std::move(check); }
    void Copy();

    // The note under the lines that says the pane cannot be edited.
    TPaneNote* Note() const { return note_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The part of a line that is laid out: all of it, or for a line far
    // wider than the pane the characters around the columns in view.
    struct TSlice {
        std::size_t FirstByte = 0;
        std::string_view Bytes;
        int Column = 0;  // the column the slice starts at
    };
    TSlice SliceOf(std::size_t line, std::string_view bytes) const;
    // A laid-out slice: one line of text at the layout's origin.
    std::unique_ptr<QTextLayout> LayOut(const TSlice& slice) const;
    // The unit in the slice's text where a byte of its line is, and back.
    std::size_t UnitOfByte(const TSlice& slice, std::size_t byte) const;
    std::size_t ByteOfUnit(const TSlice& slice, std::size_t unit) const;

    TTextPlace PlaceAt(const QPoint& point) const;
    void MoveCaret(TTextPlace to, bool keepAnchor);
    void EnsureCaretVisible();
    void UpdateScrollBars();
    int VisibleLines() const;
    std::size_t StepLeft(TTextPlace at) const;
    std::size_t StepRight(TTextPlace at) const;
    std::size_t OnCharacter(std::size_t line, std::size_t byte) const;

    std::shared_ptr<const TTextLines> lines_;
    QTextOption option_;
    int lineHeight_ = 1;
    qreal ascent_ = 0;
    qreal halfWidth_ = 1;
    TTextPlace anchor_;
    TTextPlace caret_;
    bool selecting_ = false;
    bool caretShown_ = false;
    TCopyCheck copyCheck_;
    TPaneNote* note_ = nullptr;
};
