#include "Memo.h"

#include <QFont>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <utility>

#include "Application.h"
#include "BusyWork.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Any change of the document's contents, by whatever means, is an edit
    // unless SetText made it. The pane's own signal, not the document's: the
    // pane may be given another document (even line spacing does that), and
    // the edit follows it.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_ && edited_) edited_();
    });
    big_ = new TBigPane(this);
    big_->hide();
}

void TMemo::ShowKept(std::shared_ptr<const TTextLines> lines) {
    SetText(QString());
    // The pane's own scroll bars go while the big pane covers it: Qt raises
    // a scroll area's bars over its children whenever it lays them out, so
    // the empty pane's bars would lie over the big pane's and take their
    // clicks.
    if (!ShowsKept()) {
        ownBars_ = {verticalScrollBarPolicy(), horizontalScrollBarPolicy()};
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    big_->SetLines(std::move(lines), font(), document()->defaultTextOption());
    big_->setFrameStyle(frameStyle());
    big_->setGeometry(rect());
    big_->show();
    big_->raise();
    // Focus given to the pane (a command's, a click on Select all) goes to
    // what shows the text.
    setFocusProxy(big_);
}

void TMemo::ShowLaidOut() {
    if (!ShowsKept()) return;
    const bool focused = big_->hasFocus();
    setFocusProxy(nullptr);
    big_->hide();
    big_->Clear();
    setVerticalScrollBarPolicy(ownBars_.first);
    setHorizontalScrollBarPolicy(ownBars_.second);
    if (focused) setFocus();
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    big_->setGeometry(rect());
}

void TMemo::SetText(const QString& text) {
    settingText_ = true;
    setPlainText(text);
    settingText_ = false;
}

std::size_t TMemo::LongestLine() const {
    int longest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length());
    return static_cast<std::size_t>(longest);
}

QString ColumnKeepingHtml(const QString& text, const QStringList& families) {
    QString fonts;
    for (const QString& family : families) fonts += u'\'' + family.toHtmlEscaped() + QStringLiteral("', ");
    return QStringLiteral(
               "<html><head><meta charset=\"utf-8\"></head><body>"
               "<pre style=\"font-family: %1monospace; tab-size: 8; -moz-tab-size: 8\">%2</pre>"
               "</body></html>")
        .arg(fonts, text.toHtmlEscaped());
}

QMimeData* TMemo::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    // selectedText() ends every line with the paragraph separator.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return PaneCopyMimeData(text, font());
}

QMimeData* PaneCopyMimeData(const QString& text, const QFont& font) {
    auto* mime = new QMimeData;
    if (text.size() <= kMaxHtmlCopyUnits) {
        // The pane's own family first (what a Windows program knows), then
        // the fonts it stands for here.
        QStringList families{font.family()};
        families += QFont::substitutes(font.family());
        mime->setHtml(ColumnKeepingHtml(text, families));
    }
    mime->setText(text);
    return mime;
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    std::optional<TBusySpan> busy;
    if (source != nullptr && source->hasText()) {
        const QString pasted = source->text();
        if (pasteCheck_) {
            const QString message = pasteCheck_(pasted);
            if (!message.isEmpty()) {
                TApplication::ShowError(message);
                return;
            }
        }
        if (pasted.size() >= kBusyPasteUnits) {
            busy.emplace(*window(), QStringLiteral("貼り付けています"));
            busy->ShowNow();
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}
