#include "ui/Unit1.h"

#include <QCompleter>
#include <QDropEvent>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "conversion/ConvertLog.h"
#include "document/BusyWords.h"
#include "document/DocumentText.h"  // TStringSink
#include "document/WindowRules.h"
#include "platform/Application.h"
#include "platform/EvenLines.h"
#include "platform/FileNames.h"
#include "platform/Utf16Text.h"
#include "ui/BusyWork.h"
#include "ui/CommandKeys.h"
#include "ui/CommandMessage.h"
#include "ui/FileDrops.h"
#include "ui/FindBar.h"
#include "ui/FocusMark.h"
#include "ui/FocusedWheel.h"
#include "ui/FormLook.h"
#include "ui/Picture.h"
#include "ui/Questions.h"
#include "ui/SaveName.h"
#include "ui/Unencodable.h"
#include "ui/WidthField.h"

TForm1* Form1 = nullptr;

namespace {

// The window's stored place on the screen.
constexpr int kStoredLeft = 73;
constexpr int kStoredTop = 84;

// The room a window manager's frame takes around the client area, at most
// (borders and a title bar), which is not known before the window is shown.
constexpr QSize kFrameAllowance{8, 38};

// A text whose pane would cost more than kSmallPaneMaxBytes laid out (by the
// memory model: one line of 260 KB) or that has more than kSmallPaneMaxLines
// lines (a generated log of some 340 KB) is shown by the big pane, which
// keeps only its bytes and lays out the lines in view, read-only. The text
// pane lays out every line, at some 1.5 us a line and 25 ns a character:
// past these it would make Load and Convert more than about five times
// slower than the command-line converter's whole run on the same file, and
// past ten times with a busy machine's noise (docs/memory.md).
constexpr std::size_t kSmallPaneMaxBytes = std::size_t{14} << 20;
constexpr std::size_t kSmallPaneMaxLines = 8'000;
// A paste has no file behind it to be kept from, so the text pane takes up
// to this (about an 8 MB log, laid out in 0.6 s under the busy state):
// past it the pane would hold the window for seconds, and the person is
// asked to save the text to a file and load it.
constexpr std::size_t kPasteMaxBytes = std::size_t{96} << 20;

TPaneCosts WindowPaneCosts() {
    TPaneCosts costs;
    costs.SmallPaneMaxBytes = kSmallPaneMaxBytes;
    costs.SmallPaneMaxLines = kSmallPaneMaxLines;
    costs.PasteMaxBytes = kPasteMaxBytes;
    return costs;
}

// What a command's work owns: a copy of the document (its bytes are shared,
// not copied) and the text it makes. Abandoned, the work ends on its own
// with all it uses, and the window's document and panes are as they were;
// done, the window takes both.
struct TDocumentWork {
    explicit TDocumentWork(const TDocument& document) : Document(document) {}
    TDocument Document;
    QString Text;
    TStringSink<QString> Sink{Text};
    // The lines of a text kept as bytes, indexed off the GUI thread too.
    std::shared_ptr<const TTextLines> Lines;
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), document_(TViewBreaks::Lf, WindowPaneCosts()) {
    setupUi(this);
    // A normal resizable window with minimize and close boxes but no maximize
    // box; uic takes only the form's size, so its place on screen is set here.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ApplyPixelFontSizes(*this);
    FitLabelTexts(*this);
    KeepLinesEven(*Memo1);
    KeepLinesEven(*Memo2);
    SetTabColumns(*Memo1);
    SetTabColumns(*Memo2);
    // An edit drops the bytes the document keeps for the pane.
    Memo1->SetEditHandler([this] { document_.InputEdited(); });
    Memo2->SetEditHandler([this] { document_.OutputEdited(); });
    Memo1->SetPasteCheck([this](const QString& pasted) {
        const TPaneSizes panes = PaneSizes();
        if (!document_.PasteFits(Utf16View(pasted), panes)) return QStringOf(kPasteTooLarge);
        return document_.PasteLaysOut(Utf16View(pasted), panes.Input) ? QString() : QStringOf(kPasteTooLargeToLayOut);
    });
    // The output pane is edited only by hand: a paste it could not lay out
    // at once is refused as well; such a text belongs in a file.
    Memo2->SetPasteCheck([this](const QString& pasted) {
        return document_.PasteLaysOut(Utf16View(pasted), PaneSizes().Output) ? QString()
                                                                             : QStringOf(kOutputPasteTooLarge);
    });
    for (TMemo* pane : {Memo1, Memo2})
        pane->BigPane()->SetCopyCheck([this](std::size_t bytes) {
            return document_.CopyFits(bytes, PaneSizes()) ? QString() : QStringOf(kCopyTooLarge);
        });
    TakeWheelOnlyWhenFocused(*ComboBox1);
    // The list's entries that start with what was typed are offered in a
    // popup, never written in: inline completion turned a typed 1 into 10.
    ComboBox1->completer()->setCompletionMode(QCompleter::PopupCompletion);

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
    Memo1->BigPane()->viewport()->installEventFilter(this);
    Memo2->BigPane()->viewport()->installEventFilter(this);

    // Beside Save, in the window's own font, over the picture.
    SaveNotice = new QLabel(this);
    SaveNotice->setObjectName(QStringLiteral("SaveNotice"));
    SaveNotice->setGeometry(594, 57, 335, 14);
    SaveNotice->hide();
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(kNoticeShownMs);
    connect(&noticeTimer_, &QTimer::timeout, SaveNotice, &QWidget::hide);

    // The find bar and the caret's places are built here, not in the stored
    // layout: they sit in its free room under the panes (the stored places
    // of the layout's controls stay as they are), and TPaneRoom keeps them
    // there as the window is resized.
    FindBar1 = new TFindBar(*this, *Memo1, *Memo2);
    FindBar1->setGeometry(380, 450, 420, 60);
    CaretPlace1 = new QLabel(this);
    CaretPlace1->setObjectName(QStringLiteral("CaretPlace1"));
    CaretPlace1->setGeometry(110, 421, 249, 14);
    CaretPlace1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CaretPlace2 = new QLabel(this);
    CaretPlace2->setObjectName(QStringLiteral("CaretPlace2"));
    CaretPlace2->setGeometry(380, 424, 106, 14);
    for (const auto& [pane, label] : {std::pair{Memo1, CaretPlace1}, std::pair{Memo2, CaretPlace2}}) {
        const auto show = [pane, label] { label->setText(CaretPlaceOf(*pane)); };
        connect(pane, &QPlainTextEdit::cursorPositionChanged, label, show);
        connect(pane->BigPane(), &TBigPane::Moved, label, show);
        show();
    }

    room_ = std::make_unique<TPaneRoom>(*this, *Memo1, *Memo2, *Image1);
    FitToScreen();

    BindCommandKeys(*this, *Button1, *Button2, *Button3);
    ShowFocusMarks(*this);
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
    room_->Apply(size());
}

void TForm1::FitToScreen() {
    const QRect available = screen()->availableGeometry();
    const QSize client = room_->OpeningSize(available, kFrameAllowance);
    setMinimumSize(room_->SmallestSize());
    resize(client);
    // The stored place, moved in as far as the window needs to be all on
    // the screen.
    const QSize outer = client + kFrameAllowance;
    const int left = std::clamp(available.left() + kStoredLeft, available.left(),
                                std::max(available.left(), available.right() + 1 - outer.width()));
    const int top = std::clamp(available.top() + kStoredTop, available.top(),
                               std::max(available.top(), available.bottom() + 1 - outer.height()));
    move(left, top);
}

void TForm1::FormShow() {
    SetBackground(*CheckBox1, kOptionQColour);
    SetBackground(*CheckBox2, kOptionQColour);
    SetBackground(*CheckBox3, kOptionQColour);
    Memo1->ShowLaidOut();
    Memo2->ShowLaidOut();
    Memo1->clear();
    Memo2->clear();
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(true);
    Button2->setEnabled(false);
    Button4->setEnabled(false);
}

TPaneSizes TForm1::PaneSizes() const {
    // A document counts one unit more than its text (the last block's end)
    // and one block per line.
    const auto sizeOf = [](const TMemo& pane) {
        TTextSize size;
        if (pane.ShowsKept()) return size;  // it costs its index
        size.Units = static_cast<std::size_t>(pane.document()->characterCount());
        size.Lines = static_cast<std::size_t>(pane.document()->blockCount());
        size.Longest = pane.LongestLine();
        return size;
    };
    const auto indexOf = [](const TMemo& pane) {
        return pane.ShowsKept() ? pane.BigPane()->Lines()->IndexBytes() : std::size_t{0};
    };
    return {sizeOf(*Memo1), sizeOf(*Memo2), indexOf(*Memo1), indexOf(*Memo2)};
}

void TForm1::Button1Click() {
    const std::optional<QStringList> paths = OpenDialog1.ExecuteMany();
    if (!paths) return;
    if (paths->size() > 1) return ConvertFilesIntoFolder(*paths);
    LoadFile(paths->first());
}

void TForm1::LoadFile(const QString& path) {
    const TBusySpan busy(*this, kLoadingWords);
    const TPaneSizes panes = PaneSizes();
    const std::filesystem::path file = FileSystemPath(path);
    // Read, decoded and checked off the GUI thread; the document and the
    // panes change only once the text is known to fit.
    const auto work = std::make_shared<TDocumentWork>(document_);
    const TLoadResult loaded = RunBusy([work, file, panes] {
        const TLoadResult result = work->Document.Load(file, panes, work->Sink);
        if (result.Kept)
            work->Lines = std::make_shared<const TTextLines>(
                TTextLines::Of(work->Document.InputBytes(), EngineEncoding(work->Document.Encoding().Encoding)));
        return result;
    });
    if (!loaded.Ok()) throw TError(CommandMessage(loaded.Status, loaded.File, path));
    document_ = std::move(work->Document);
    if (loaded.Kept) {
        Memo1->ShowKept(work->Lines);
    } else {
        Memo1->ShowLaidOut();
        Memo1->SetText(work->Text);
    }
    loadedPath_ = path;
    OpenDialog1.Remember(path);
    // Damaged UTF-8 read as UTF-8: the kept bytes are said where a save is.
    if (loaded.KeptBytes > 0) ShowNotice(QStringOf(KeptBytesNoticeText(loaded.KeptBytes)), path);
    Button3->setFocus();
}

void TForm1::LoadFileLater(const QString& path) {
    QMetaObject::invokeMethod(
        this, [this, path] { LoadFile(path); }, Qt::QueuedConnection);
}

void TForm1::ConvertFilesLater(const QStringList& paths) {
    QMetaObject::invokeMethod(
        this, [this, paths] { ConvertFilesIntoFolder(paths); }, Qt::QueuedConnection);
}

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
        const QStringList paths = DraggedFiles(drop.mimeData());
        if (!paths.isEmpty() && AcceptAsCopy(drop)) {
            // After the drop has ended: the source is not kept waiting while
            // the file loads, and an error reaches the error box. Several
            // files go into a folder instead.
            if (paths.size() > 1)
                ConvertFilesLater(paths);
            else
                LoadFileLater(paths.first());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

TConvertOptions TForm1::OptionsOfControls() const {
    TConvertOptions options;
    options.DropTime = CheckBox1->isChecked();
    options.ShortenNames = CheckBox2->isChecked();
    const std::optional<int> width = WidthIndexOfField(ComboBox1->currentText());
    if (!width) throw TError(WidthRefusal(ComboBox1->currentText()));
    options.WidthIndex = *width;
    options.TabSeparator = CheckBox3->isChecked();
    return options;
}

void TForm1::Button3Click() {
    const TConvertOptions options = OptionsOfControls();
    // The bytes Load read, while the pane is as Load left it; else its text.
    const QString typed = document_.InputTextNeeded() ? Memo1->toPlainText() : QString();
    // Typed or pasted characters code page 932 lacks are kept as UTF-8, or
    // nothing is converted: never turned into "?" unasked.
    if (document_.InputTextNeeded() && document_.Encoding().Encoding == TEncoding::Cp932) {
        if (const std::size_t lost = CountNotInCp932(typed); lost > 0) {
            if (!AskKeepAsUtf8(this, lost)) return;
            document_.UseEncoding(TLogEncoding{TEncoding::Utf8, false});
        }
    }
    const TBusySpan busy(*this, kConvertingWords);
    const TPaneSizes panes = PaneSizes();
    const auto work = std::make_shared<TDocumentWork>(document_);
    const TConvertOutcome result = RunBusy([work, options, typed, panes] {
        const TConvertOutcome outcome = work->Document.Convert(options, Utf16View(typed), panes, work->Sink);
        if (outcome.Kept)
            work->Lines = std::make_shared<const TTextLines>(
                TTextLines::Of(work->Document.OutputBytes(), EngineEncoding(work->Document.OutputEncoding())));
        return outcome;
    });
    if (!result.Ok()) throw TError(CommandMessage(result.Status, {}, QString()));
    document_ = std::move(work->Document);
    if (result.Kept) {
        Memo2->ShowKept(work->Lines);
    } else {
        Memo2->ShowLaidOut();
        // Built and set once: appending line by line costs ~100 µs a line.
        Memo2->SetText(work->Text);
    }
    if (result.NoData) return;
    if (result.Lines > 0) {
        Button2->setEnabled(true);
        Button4->setEnabled(true);
    }
}

void TForm1::Button2Click() {
    // In the encoding of the file last loaded: the conversion's own bytes,
    // while the pane is as Convert left it and they are in that encoding.
    const QString typed = !document_.OutputTextNeeded() ? QString()
                          : Memo2->ShowsKept()          ? Memo2->BigPane()->WholeText()
                                                        : Memo2->toPlainText();
    // Asked before the name: characters typed into the output that code
    // page 932 lacks are saved as UTF-8, or nothing is saved.
    std::optional<TLogEncoding> as;
    if (document_.OutputTextNeeded() && document_.Encoding().Encoding == TEncoding::Cp932) {
        if (const std::size_t lost = CountNotInCp932(typed); lost > 0) {
            if (!AskKeepAsUtf8(this, lost)) return;
            as = TLogEncoding{TEncoding::Utf8, false};
        }
    }
    const std::optional<QString> path =
        OpenDialog1.ExecuteSave(SuggestedSaveName(loadedPath_, OpenDialog1.StartFolder()));
    if (!path) return;
    const TBusySpan busy(*this, kSavingWords);
    const std::filesystem::path file = FileSystemPath(*path);
    // Once the file is being written the save runs to its end (closing the
    // window waits for it): stopped part way, it would leave the old file
    // replaced by nothing the person asked for.
    const auto document = std::make_shared<const TDocument>(document_);
    auto saved = std::make_shared<TSaveResult>();
    RunBusyStoppable([document, saved, file, typed, as](const TStopFlag& stop) {
        if (stop) throw TCommandAbandoned();
        *saved = document->Save(file, Utf16View(typed), as);
    });
    if (!saved->Ok()) throw TError(CommandMessage(saved->Status, saved->File, *path));
    // The panes stay as they are: the person may save again elsewhere, or
    // copy the output, and the confirmation says the file is written.
    ShowSaveNotice(*path);
}

void TForm1::ShowSaveNotice(const QString& path) { ShowNotice(SavedNotice(path), path); }

void TForm1::ShowNotice(const QString& notice, const QString& path) {
    SaveNotice->setText(SaveNotice->fontMetrics().elidedText(notice, Qt::ElideMiddle, SaveNotice->width()));
    SaveNotice->setToolTip(ReadableFullName(path));
    SaveNotice->show();
    noticeTimer_.start();
}

void TForm1::Button4Click() {
    Memo2->setFocus();
    if (Memo2->ShowsKept()) return Memo2->BigPane()->SelectAll();
    QTextCursor all(Memo2->document());
    // Anchor at the start, caret at the end of the text.
    all.select(QTextCursor::Document);
    Memo2->setTextCursor(all);
    Memo2->ensureCursorVisible();
}

void TForm1::Button6Click() {
    if (Memo1->ShowsKept()) {
        // A big text cannot be edited, so its clearing cannot be undone
        // either: the file is still there to load again.
        Memo1->ShowLaidOut();
        document_.InputEdited();
    } else {
        ClearUndoably(*Memo1);
    }
    // Where the next log is pasted, or Ctrl+Z brings this one back.
    Memo1->setFocus();
}
