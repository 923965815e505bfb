#include "Unit1.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QEvent>
#include <QFileInfo>
#include <QTextCursor>
#include <QFile>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "Application.h"
#include "BusyWork.h"
#include "ConvertLog.h"
#include "EvenLines.h"
#include "Fonts.h"
#include "FileAccess.h"
#include "JpegImage.h"
#include "PaneText.h"
#include "Utf8.h"

TForm1* Form1 = nullptr;

namespace {

// The start-up colour of the option check boxes (0xE1DFB6 in blue-green-red
// order), replacing the sky blue the layout stores.
constexpr QColor kOptionColour{182, 223, 225};

// Tab stops every 8 single-byte columns, so TAB-separated output lines up.
constexpr int kTabColumns = 8;

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    // The role the widget fills its background with: a check box, like every
    // button, paints Button, not Window.
    palette.setColor(widget.backgroundRole(), colour);
    widget.setPalette(palette);
}

// A wheel turned over the box changes the value only once the person has
// chosen the box; over an unfocused box it is left to the window, so that a
// wheel meant for something else never changes an option unseen.
class TWheelOnlyWhenFocused : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && !widget->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void SetTabColumns(QPlainTextEdit& pane) {
    pane.setTabStopDistance(kTabColumns * QFontMetricsF(pane.font()).horizontalAdvance(u' '));
}

}  // namespace

int ShownEntryIndex(const QComboBox& box) { return box.findText(box.currentText(), Qt::MatchExactly); }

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
        const int size = FittingPixelSize(font, text, label->contentsRect().size(),
                                          QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                          label->devicePixelRatioF());
        if (size == font.pixelSize()) continue;
        font.setPixelSize(size);
        label->setFont(font);
    }
}

namespace {

// A command that the panes cannot hold is refused with one of these; each
// says what to do instead.
const QString kTooLargeForPane = QStringLiteral(
    "文字列の大きさが メモ の制限を越えました\n"
    "大きさの制限がないコマンドラインの変換プログラム mirelo-log-convert で変換してください");
const QString kOutputTooLarge = QStringLiteral(
    "変換結果の大きさが メモ の制限を越えます\n"
    "大きさの制限がないコマンドラインの変換プログラム mirelo-log-convert で変換してください");
const QString kPasteTooLarge = QStringLiteral(
    "貼り付ける文字列の大きさが メモ の制限を越えます\n"
    "ファイルに保存して読み込むか、コマンドラインの変換プログラム mirelo-log-convert で変換してください");

QString FullName(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

}  // namespace

std::shared_ptr<const std::string> ReadPaneFile(const QString& path) {
    TReadResult read = ReadWholeFile(QFile::encodeName(path).toStdString(), kMaxLoadBytes);
    switch (read.Result.Status) {
    case TFileStatus::Ok:
        return std::make_shared<const std::string>(std::move(read.Bytes));
    case TFileStatus::TooLarge:
    case TFileStatus::OutOfMemory:
        throw TError(kTooLargeForPane);
    default:
        throw TError(QStringLiteral("ファイル %1 は開けません").arg(FullName(path)));
    }
}

namespace {

// The mark and the text in one new file, without copying the text behind
// the mark first: the file unit takes the new content in parts.
TFileResult SaveFileAfterByteOrderMark(const std::string& path, std::string_view bytes) {
    TFileSaver saver;
    if (const TFileResult opened = saver.Open(path, TSpecialTarget::Refuse); !opened.Ok()) return opened;
    if (const TFileResult written = saver.Write(kUtf8ByteOrderMark); !written.Ok()) return written;
    if (const TFileResult written = saver.Write(bytes); !written.Ok()) return written;
    return saver.Commit();
}

}  // namespace

void SavePaneFile(const QString& path, std::string_view bytes, bool byteOrderMark) {
    const std::string name = QFile::encodeName(path).toStdString();
    const TFileResult saved = byteOrderMark ? SaveFileAfterByteOrderMark(name, bytes) : SaveFile(name, bytes);
    switch (saved.Status) {
    case TFileStatus::Ok:
        return;
    case TFileStatus::WriteFailed:
        throw TError(QStringLiteral("ストリームへの書き込みエラー"));
    default:  // cannot be opened or created, or not a regular file
        throw TError(QStringLiteral("ファイル %1 を作成できません").arg(FullName(path)));
    }
}

TPaneText PaneTextOfFile(std::shared_ptr<const std::string> bytes, const TWindowMemory& window) {
    TPaneText loaded;
    loaded.Encoding = DetectFileEncoding(*bytes);
    const TEncoding encoding = loaded.Encoding.Encoding;
    // First from the bytes alone, with the fewest units they can decode to,
    // so that a file far too large is refused before its text is made.
    const std::size_t fileBytes = bytes->size();
    if (!FitsInBudget(
            LoadPeak(window, fileBytes, LeastSizeOfFile(WithoutByteOrderMark(*bytes, loaded.Encoding), encoding))))
        throw TError(kTooLargeForPane);
    // The pane and the engine take the text without the mark: copied before
    // the text is made, the file's own bytes let go at once.
    if (loaded.Encoding.ByteOrderMark)
        bytes = std::make_shared<const std::string>(WithoutByteOrderMark(*bytes, loaded.Encoding));
    loaded.Text = FileBytesToPaneText(*bytes, encoding);
    if (!FitsInBudget(LoadPeak(window, fileBytes, SizeOfText(loaded.Text)))) throw TError(kTooLargeForPane);
    loaded.Bytes = std::move(bytes);
    return loaded;
}

TConvertInput PrepareConversion(std::shared_ptr<const std::string> kept, const QString& typed,
                                const TConvertOptions& options, const TWindowMemory& window) {
    TConvertInput input;
    const bool encoded = kept == nullptr;
    input.Bytes = encoded
                      ? std::make_shared<const std::string>(EncodePaneText(typed, options.Encoding, TLineBreaks::Keep))
                      : std::move(kept);
    input.Size = MeasureConversion(*input.Bytes, options);
    // The output's text: each message line's own text as it was in the
    // input pane, behind its prefix (counted a unit a byte), and a break.
    TTextSize output;
    output.Lines = input.Size.Lines + 1;
    output.Units =
        input.Size.NoData ? input.Size.Bytes : window.Input.Units + input.Size.PrefixBytes + input.Size.Lines;
    output.Longest = input.Size.LongestLine;
    if (!FitsInBudget(ConvertPeak(window, input.Bytes->size(), encoded, input.Size.Bytes, output)))
        throw TError(kOutputTooLarge);
    return input;
}

QString PasteRefusal(const QString& pasted, const TWindowMemory& window) {
    return FitsInBudget(PastePeak(window, SizeOfText(pasted))) ? QString() : kPasteTooLarge;
}

QPixmap LoadJpegPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw TError(QStringLiteral("画像 %1 を読み込めません").arg(path));
    return QPixmap::fromImage(DecodeJpeg(file.readAll()));
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // A normal resizable window with minimize and close boxes but no maximize
    // box; uic takes only the form's size, so its place on screen is set here.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    move(73, 84);
    ApplyPixelFontSizes(*this);
    FitLabelTexts(*this);
    KeepLinesEven(*Memo1);
    KeepLinesEven(*Memo2);
    SetTabColumns(*Memo1);
    SetTabColumns(*Memo2);
    Memo1->SetPasteCheck([this](const QString& pasted) { return PasteRefusal(pasted, Memory()); });
    ComboBox1->installEventFilter(new TWheelOnlyWhenFocused(ComboBox1));
    // Typed text completes from the list in place; it never adds an entry.
    ComboBox1->completer()->setCompletionMode(QCompleter::InlineCompletion);

    // Every size the icon is drawn at, so that the title bar, the task bar
    // and the window switcher each take a sharp one.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/mirelo/icons/%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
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

TWindowMemory TForm1::Memory() const {
    // A document counts one unit more than its text (the last block's end)
    // and one block per line.
    const auto sizeOf = [](const TMemo& pane) {
        TTextSize size;
        size.Units = static_cast<std::size_t>(pane.document()->characterCount());
        size.Lines = static_cast<std::size_t>(pane.document()->blockCount());
        size.Longest = pane.LongestLine();
        return size;
    };
    TWindowMemory memory;
    memory.Input = sizeOf(*Memo1);
    memory.Output = sizeOf(*Memo2);
    if (Memo1->KeptBytes()) memory.InputKept = Memo1->KeptBytes()->size();
    if (Memo2->KeptBytes()) memory.OutputKept = Memo2->KeptBytes()->size();
    return memory;
}

void TForm1::Button1Click() {
    const std::optional<QString> path = OpenDialog1.Execute();
    if (!path) return;
    LoadFile(*path);
}

void TForm1::LoadFile(const QString& path) {
    const TWindowMemory memory = Memory();
    // Read, decoded and checked off the GUI thread; the panes change only
    // once the text is known to fit.
    const TPaneText loaded = RunBusy([&] { return PaneTextOfFile(ReadPaneFile(path), memory); });
    Memo1->clear();
    Memo1->SetTextAndBytes(loaded.Text, loaded.Bytes, loaded.Encoding.Encoding);
    // Convert and Save work in the encoding of the file last loaded, also
    // on text pasted into Memo1 after it.
    Memo1->SetFileEncoding(loaded.Encoding);
    Button3->setFocus();
}

void TForm1::LoadFileLater(const QString& path) {
    QMetaObject::invokeMethod(
        this, [this, path] { LoadFile(path); }, Qt::QueuedConnection);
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
    TConvertOptions options;
    options.DropTime = CheckBox1->isChecked();
    options.ShortenNames = CheckBox2->isChecked();
    options.WidthIndex = ShownEntryIndex(*ComboBox1);
    options.TabSeparator = CheckBox3->isChecked();
    options.Encoding = Memo1->FileEncoding().Encoding;
    const TWindowMemory memory = Memory();
    // The bytes Load read, while the pane is as Load left it; else its text.
    const std::shared_ptr<const std::string> kept = Memo1->KeptBytes(options.Encoding);
    const QString typed = kept ? QString() : Memo1->toPlainText();
    const TConvertInput input = RunBusy([&] { return PrepareConversion(kept, typed, options, memory); });
    Memo2->clear();
    const TPaneConversion result = RunBusy([&] { return ConvertPaneBytes(*input.Bytes, options, input.Size); });
    // Built and set once: appending line by line costs ~100 µs a line.
    Memo2->SetTextAndBytes(result.Text, result.Bytes, options.Encoding);
    if (result.NoData) return;
    if (!result.Text.isEmpty()) {
        Button2->setEnabled(true);
        Button4->setEnabled(true);
    }
}

void TForm1::Button2Click() {
    const std::optional<QString> path = OpenDialog1.Execute();
    if (!path) return;
    // In the encoding of the file last loaded: the conversion's own bytes,
    // while the pane is as Convert left it and they are in that encoding.
    const TFileEncoding encoding = Memo1->FileEncoding();
    const std::shared_ptr<const std::string> kept = Memo2->KeptBytes(encoding.Encoding);
    const QString typed = kept ? QString() : Memo2->toPlainText();
    RunBusy([&] {
        if (kept)
            SavePaneFile(*path, *kept, encoding.ByteOrderMark);
        else
            SavePaneFile(*path, PaneTextToFileBytes(typed, encoding.Encoding), encoding.ByteOrderMark);
    });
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

void TForm1::Button6Click() { Memo1->clear(); }
