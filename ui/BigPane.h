// A read-only pane for texts too large to lay out: it shows kept bytes
// (TTextLines) and lays out only the lines in view, in the font, line height,
// tab stops and columns of the text pane it stands in for (TMemo), so that
// the same lines give the same pixels. A line far wider than the pane is
// laid out only around the columns in view. Scrolling by wheel, bar and
// keys; selection by mouse and keys, Select all and Ctrl+C with the
// clipboard formats of TMemo. It cannot be edited: a note under the lines
// says so. What is in view, the selection and the scroll bars are
// TBigPaneModel's (document/), which a Win32 big pane shares; this view
// draws and forwards input.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTextOption>

#include <cstddef>
#include <functional>
#include <memory>

#include "document/BigPaneModel.h"

class QTextLayout;

// The note under a big pane's text that says it cannot be edited: painted
// text on a tooltip's background, so that it never reads as a line of the
// text; not one of the window's labels (whose places and fonts the stored
// layout sets).
class TPaneNote : public QWidget {
public:
    TPaneNote(const QString& text, QWidget* parent);
    const QString& Text() const { return text_; }
    // The height that shows the whole text at this width: wrapped, if one
    // line of it is wider than the pane.
    int HeightFor(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A view of TBigPaneModel: draws the lines and the selection it names with
// the pane's font and forwards keys, the mouse, the wheel and both scroll
// bars to it.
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
    const std::shared_ptr<const TTextLines>& Lines() const { return model_.Lines(); }
    const TBigPaneModel& Model() const { return model_; }

    void SelectAll();
    // Selects from one place to another (the caret at `to`) and brings the
    // caret into view: a found text, or the start of a line gone to.
    void Select(TTextPlace from, TTextPlace to);
    // The selected text as the pane's text has it (every break '\n').
    QString SelectedText() const;
    // All of it.
    QString WholeText() const;
    // The first line in view.
    std::size_t FirstVisibleLine() const { return model_.FirstLine(); }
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

signals:
    // The caret, the selection or the view changed (for the caret's place
    // under the pane).
    void Moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A laid-out slice: one line of text at the layout's origin.
    std::unique_ptr<QTextLayout> LayOut(const TLineSlice& slice) const;
    // Where a slice's layout is drawn in the viewport, for a line in view.
    QPointF SliceOrigin(const TLineSlice& slice, std::size_t line) const;

    TTextPlace PlaceAt(const QPoint& point) const;
    void RevealCaretColumn();
    // The model's view size from the viewport's, and the bars from the
    // model.
    void UpdateView();
    void UpdateBars();
    void BarAction(Qt::Orientation orientation, int action);
    void BarMoved(Qt::Orientation orientation, int value);
    void Changed();

    TBigPaneModel model_;
    QTextOption option_;
    int lineHeight_ = 1;
    qreal ascent_ = 0;
    qreal halfWidth_ = 1;
    int wheelRest_ = 0;  // a high-resolution wheel's part of a notch
    bool selecting_ = false;
    bool caretShown_ = false;
    bool settingBars_ = false;
    TCopyCheck copyCheck_;
    TPaneNote* note_ = nullptr;
};
