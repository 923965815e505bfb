// The window's text panes: a QPlainTextEdit that keeps the bytes its text was
// made from, copies only what keeps the columns, and lets the window refuse
// a paste that would not fit in memory.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "PaneText.h"  // TEncoding, TFileEncoding

class QMimeData;

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // Sets the pane's text and keeps the bytes it was made from (a loaded
    // file, a conversion's output) with their encoding, so that the next
    // command can use them instead of encoding the text again: decoding and
    // encoding do not give back every byte sequence (a code with two codes,
    // a time field starting with a trail byte).
    void SetTextAndBytes(const QString& text, std::shared_ptr<const std::string> bytes, TEncoding encoding);

    // The bytes given with the text, or null once the text has changed in
    // any way since (typed, pasted, cut, cleared). Whatever their encoding:
    // for the memory they take.
    const std::shared_ptr<const std::string>& KeptBytes() const { return keptBytes_; }

    // The kept bytes when they are in `encoding`, else null: bytes of one
    // encoding are never used as the other's.
    std::shared_ptr<const std::string> KeptBytes(TEncoding encoding) const {
        return keptEncoding_ == encoding ? keptBytes_ : nullptr;
    }

    // The encoding of the file last loaded into the pane (code page 932
    // before any): edits, a paste and clearing the pane do not change it.
    const TFileEncoding& FileEncoding() const { return fileEncoding_; }
    void SetFileEncoding(const TFileEncoding& encoding) { fileEncoding_ = encoding; }

    // Units of the pane's longest line.
    std::size_t LongestLine() const;

    // Asked before text from the clipboard or a drop goes in: an empty
    // answer lets it in, any other is the message shown instead.
    using TPasteCheck = std::function<QString(const QString& pasted)>;
    void SetPasteCheck(TPasteCheck check) { pasteCheck_ = std::move(check); }

protected:
    // Plain text, and HTML that keeps the columns: one <pre> block in the
    // pane's fixed-pitch font with tab stops every 8 columns. Never the
    // rich formats QPlainTextEdit offers by default (proportional HTML,
    // markdown with a blank line after every line).
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    std::shared_ptr<const std::string> keptBytes_;
    TEncoding keptEncoding_ = TEncoding::Cp932;
    TFileEncoding fileEncoding_;
    TPasteCheck pasteCheck_;
};

// The clipboard's HTML for a pane's text: a <pre> block in the given
// fixed-pitch font families, tab stops of 8, the text escaped.
QString ColumnKeepingHtml(const QString& text, const QStringList& families);

// The largest selection, in UTF-16 units, that is also offered as HTML: a
// larger one goes on the clipboard as plain text only, since its HTML would
// double what the copy holds, and no rich editor takes megabytes of <pre>.
inline constexpr qsizetype kMaxHtmlCopyUnits = qsizetype{4} << 20;
