#include "ui/Memo.h"

#include <QFont>
#include <QFontInfo>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/BusyWords.h"
#include "document/ClipboardForms.h"
#include "platform/Application.h"
#include "platform/Utf16Text.h"
#include "ui/BusyWork.h"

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
    if (static_cast<std::size_t>(text.size()) <= kMaxRichCopyUnits) {
        // The family the pane is drawn with first (IPAGothic here, which a
        // word processor on this system has), then the stored name (what a
        // Windows program knows) and the others it stands for here.
        const QString drawn = QFontInfo(font).family();
        QStringList families{drawn, font.family()};
        families += QFont::substitutes(font.family());
        families.removeDuplicates();
        std::vector<std::u16string> names;
        for (const QString& family : families) names.push_back(Utf16String(family));
        const std::u16string_view units = Utf16View(text);
        mime->setData(QStringLiteral("text/html"), QByteArray::fromStdString(ColumnKeepingHtml(units, names)));
        // LibreOffice takes text/rtf from the X clipboard, other programs
        // text/richtext: the same bytes under both names.
        const QByteArray rtf = QByteArray::fromStdString(ColumnKeepingRtf(units, Utf16View(drawn)));
        mime->setData(QStringLiteral("text/rtf"), rtf);
        mime->setData(QStringLiteral("text/richtext"), rtf);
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
            busy.emplace(*window(), kPastingWords);
            busy->ShowNow();
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}
