// The window's text panes: a QPlainTextEdit that tells the window of every
// edit (the document keeps the bytes a pane's text was made from until
// then), copies only what keeps the columns, and lets the window refuse a
// paste that would not fit in memory.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "ui/BigPane.h"

class QFont;
class QMimeData;

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // Sets the pane's text as a command made it (a loaded file, a
    // conversion's output): not an edit.
    void SetText(const QString& text);

    // Called on every other change of the pane's text, by whatever means
    // (typed, pasted, cut, cleared), so that the document drops the bytes it
    // keeps for the pane.
    void SetEditHandler(std::function<void()> edited) { edited_ = std::move(edited); }

    // Units of the pane's longest line.
    std::size_t LongestLine() const;

    // A text too large to lay out is shown by the read-only big pane, which
    // covers this pane; the pane's own text is emptied (not an edit).
    void ShowKept(std::shared_ptr<const TTextLines> lines);
    // Back to the pane's own text; the big pane lets its lines go.
    void ShowLaidOut();
    bool ShowsKept() const { return big_->Lines() != nullptr; }
    TBigPane* BigPane() const { return big_; }

    // Asked before text from the clipboard or a drop goes in: an empty
    // answer lets it in, any other is the message shown instead.
    using TPasteCheck = std::function<QString(const QString& pasted)>;
    void SetPasteCheck(TPasteCheck check) { pasteCheck_ = std::move(check); }
    // A paste of at least this many UTF-16 units (about a quarter of a
    // second to lay out, up to two seconds for the largest the check lets
    // in) goes in under the window's busy state, shown at once: busy
    // cursor, progress line, input meanwhile discarded.
    static constexpr qsizetype kBusyPasteUnits = qsizetype{1} << 20;

protected:
    // Plain text, and HTML and RTF that keep the columns in the pane's
    // fixed-pitch font (PaneCopyMimeData). Never the
    // rich formats QPlainTextEdit offers by default (proportional HTML,
    // markdown with a blank line after every line).
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TBigPane* big_ = nullptr;
    // The pane's own scroll bars' policies while the big pane covers it.
    std::pair<Qt::ScrollBarPolicy, Qt::ScrollBarPolicy> ownBars_{Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded};
    std::function<void()> edited_;
    bool settingText_ = false;
    TPasteCheck pasteCheck_;
};

// What a pane's copy puts on the clipboard: the text, and up to
// kMaxRichCopyUnits also the column-keeping HTML and RTF (ClipboardForms)
// in the font the pane is drawn with; a larger copy is plain text only.
QMimeData* PaneCopyMimeData(const QString& text, const QFont& font);
