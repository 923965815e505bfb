#include "Unit1.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QTextCursor>
#include <QFile>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "Application.h"
#include "ConvertLog.h"
#include "JpegImage.h"
#include "PaneText.h"
#include "TextFile.h"

TForm1* Form1 = nullptr;

namespace {

// The start-up colour of the option check boxes (0xE1DFB6 in blue-green-red
// order), replacing the sky blue the layout stores.
constexpr QColor kOptionColour{182, 223, 225};

// Tab stops every 8 single-byte columns, so TAB-separated output lines up.
constexpr int kTabColumns = 8;

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

void SetTabColumns(QPlainTextEdit& pane) {
    pane.setTabStopDistance(kTabColumns * QFontMetricsF(pane.font()).horizontalAdvance(u' '));
}

}  // namespace

int ShownEntryIndex(const QComboBox& box) {
    return box.findText(box.currentText(), Qt::MatchExactly);
}

void ApplyPixelFontSizes(QWidget& form) {
    // The form first: its children inherit the size unless they set their own.
    QList<QWidget*> widgets{&form};
    widgets += form.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QVariant pixels = widget->property("fontPixelSize");
        if (!pixels.isValid()) continue;
        QFont font = widget->font();
        font.setPixelSize(pixels.toInt());
        widget->setFont(font);
    }
}

void FitLabelTexts(QWidget& form) {
    for (QLabel* label : form.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty()) continue;
        QFont font = label->font();
        const int needed = QFontMetrics(font).horizontalAdvance(text);
        if (needed <= label->width()) continue;
        // Stretch is a percentage; condense just enough, and never so far
        // that the text stops being readable.
        font.setStretch(std::max(60, label->width() * 100 / needed));
        label->setFont(font);
    }
}

namespace {

QString FullName(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QString ReadPaneFile(const QString& path) {
    const TReadResult read = ReadFileBytes(path, kMaxPaneBytes);
    switch (read.Status) {
    case TFileStatus::Ok:
        return FileBytesToPaneText(read.Bytes);
    case TFileStatus::TooLarge:
        throw TError(QStringLiteral("文字列の大きさが メモ の制限を越えました"));
    default:
        throw TError(QStringLiteral("ファイル %1 は開けません").arg(FullName(path)));
    }
}

void SavePaneFile(const QString& path, const QString& text) {
    switch (SaveFileBytes(path, PaneTextToFileBytes(text))) {
    case TFileStatus::Ok:
        return;
    case TFileStatus::WriteFailed:
        throw TError(QStringLiteral("ストリームへの書き込みエラー"));
    default:
        throw TError(QStringLiteral("ファイル %1 を作成できません").arg(FullName(path)));
    }
}

QPixmap LoadJpegPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("画像 %1 を読み込めません").arg(path));
    return QPixmap::fromImage(DecodeJpeg(file.readAll()));
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // A normal resizable window with minimize and close boxes but no maximize
    // box; uic takes only the form's size, so its place on screen is set here.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    move(73, 84);
    ApplyPixelFontSizes(*this);
    FitLabelTexts(*this);
    SetTabColumns(*Memo1);
    SetTabColumns(*Memo2);
    // Typed text completes from the list in place; it never adds an entry.
    ComboBox1->completer()->setCompletionMode(QCompleter::InlineCompletion);

    setWindowIcon(QIcon(QStringLiteral(":/mirelo/icon.png")));
    Image1->setPixmap(LoadJpegPicture(QStringLiteral(":/mirelo/background.jpg")));

    // Files dropped anywhere on the window load into Memo1. The panes' own
    // viewports would take them first and insert the file's URL as text.
    setAcceptDrops(true);
    installEventFilter(this);
    Memo1->viewport()->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The program's show() sends a non-spontaneous event; restoring from
    // minimized sends a spontaneous one, which must not clear the panes.
    if (!event->spontaneous()) FormShow();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture is aligned to the top edge: it spans the client width.
    Image1->resize(width(), Image1->height());
}

void TForm1::FormShow() {
    SetBackground(*CheckBox1, kOptionColour);
    SetBackground(*CheckBox2, kOptionColour);
    SetBackground(*CheckBox3, kOptionColour);
    Memo1->clear();
    Memo2->clear();
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(true);
    Button2->setEnabled(false);
    Button4->setEnabled(false);
}

void TForm1::Button1Click() {
    const std::optional<QString> path = OpenDialog1.Execute();
    if (!path) return;
    LoadFile(*path);
}

void TForm1::LoadFile(const QString& path) {
    Memo1->clear();
    Memo1->setPlainText(ReadPaneFile(path));
    Button3->setFocus();
}

void TForm1::LoadFileLater(const QString& path) {
    QMetaObject::invokeMethod(this, [this, path] { LoadFile(path); }, Qt::QueuedConnection);
}

std::optional<QString> DraggedFile(const QMimeData* data) {
    if (data == nullptr) return std::nullopt;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return std::nullopt;
}

namespace {

// Loading reads the file and leaves it where it is: the drag must end as a
// copy, or a file manager that proposed a move would delete the file.
bool AcceptAsCopy(QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) return false;
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto& drag = static_cast<QDragMoveEvent&>(*event);
        if (DraggedFile(drag.mimeData()) && AcceptAsCopy(drag)) return true;
        break;
    }
    case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        const std::optional<QString> path = DraggedFile(drop.mimeData());
        if (path && AcceptAsCopy(drop)) {
            // After the drop has ended: the source is not kept waiting while
            // the file loads, and an error reaches the error box.
            LoadFileLater(*path);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::Button3Click() {
    Memo2->clear();
    TConvertOptions options;
    options.DropTime = CheckBox1->isChecked();
    options.ShortenNames = CheckBox2->isChecked();
    options.WidthIndex = ShownEntryIndex(*ComboBox1);
    options.TabSeparator = CheckBox3->isChecked();
    const TPaneConversion result = ConvertPaneText(Memo1->toPlainText(), options);
    // Built and set once: appending line by line costs ~100 µs a line.
    Memo2->setPlainText(result.Text);
    if (result.NoData) return;
    if (!result.Text.isEmpty()) {
        Button2->setEnabled(true);
        Button4->setEnabled(true);
    }
}

void TForm1::Button2Click() {
    const std::optional<QString> path = OpenDialog1.Execute();
    if (!path) return;
    SavePaneFile(*path, Memo2->toPlainText());
    Memo1->clear();
    Memo2->clear();
    Button2->setEnabled(false);
    Button4->setEnabled(false);
}

void TForm1::Button4Click() {
    Memo2->setFocus();
    QTextCursor all(Memo2->document());
    // Anchor at the start, caret at the end of the text.
    all.select(QTextCursor::Document);
    Memo2->setTextCursor(all);
    Memo2->ensureCursorVisible();
}

void TForm1::Button6Click() {
    Memo1->clear();
}
