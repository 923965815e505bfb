// Texts too large to lay out, through the real window: the big pane draws
// lines as the text pane does, scrolls, selects and copies with the keys and
// the mouse, is plainly read-only, and a log of 200 MB goes through Load,
// Convert, Select all + Ctrl+C and Save with the command line's bytes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetricsF>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <string>

#include "document/ClipboardForms.h"
#include "platform/EvenLines.h"
#include "tests/support/PaneBytes.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Memo.h"

namespace {

QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The top `rows` logical rows of two viewports, at their common width.
void ExpectSamePixels(QWidget& textPane, QWidget& bigPane, int rows) {
    const QImage small = Grab(textPane);
    const QImage big = Grab(bigPane);
    const qreal ratio = small.devicePixelRatio();
    const int width = std::min(small.width(), big.width());
    const int height = std::min({qRound(rows * ratio), small.height(), big.height()});
    ASSERT_GT(width, 100);
    int inked = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(small.pixel(x, y), big.pixel(x, y)) << "at " << x << "," << y;
            if (qGray(small.pixel(x, y)) < 128) ++inked;
        }
    EXPECT_GT(inked, 0) << "nothing drawn to compare";
}

// A text pane as the window's, outside the window, showing `text`: what the
// big pane must draw for the same lines.
std::unique_ptr<TMemo> TextPaneLike(const TMemo& pane, const QString& text) {
    auto probe = std::make_unique<TMemo>();
    probe->setFont(pane.font());
    probe->setLineWrapMode(QPlainTextEdit::NoWrap);
    probe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    probe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    probe->setTabStopDistance(pane.tabStopDistance());
    KeepLinesEven(*probe);
    probe->setTabStopDistance(pane.tabStopDistance());
    probe->resize(pane.size());
    probe->setPlainText(text);
    probe->show();
    return probe;
}

std::shared_ptr<const TTextLines> LinesOf(const std::string& bytes) {
    return std::make_shared<const TTextLines>(
        TTextLines::Of(std::make_shared<const std::string>(bytes), TEncoding::Cp932));
}

class BigPane : public FileWindowTest {};

TEST_F(BigPane, DrawsTheSameLinesAsTheTextPaneWithTheSamePixels) {
    const std::string bytes = Sjis("太郎の発言:(12:34:56)\r\n 名前\tこんにちは、今日は∑\r\nASCII only 0123\r\n\r\n") +
                              Sjis("ながいなまえ\t\tタブ２つ\r\n ｶﾀｶﾅ 半角\r\n");
    form->Button1->setFocus();  // no caret in either pane
    const std::unique_ptr<TMemo> small = TextPaneLike(*form->Memo2, FileBytesToPaneText(bytes));
    form->Memo2->ShowKept(LinesOf(bytes));
    ASSERT_TRUE(form->Memo2->BigPane()->isVisible());
    QApplication::processEvents();
    ExpectSamePixels(*small->viewport(), *form->Memo2->BigPane()->viewport(),
                     form->Memo2->BigPane()->TextOrigin().y() + 6 * form->Memo2->BigPane()->LineHeight());

    // Plainly read-only: a note says so, typing changes nothing.
    EXPECT_TRUE(form->Memo2->BigPane()->Note()->isVisible());
    EXPECT_TRUE(form->Memo2->BigPane()->Note()->Text().contains(QStringLiteral("読み取り専用")));
    form->Memo2->setFocus();
    QTest::keyClicks(form->Memo2->BigPane(), QStringLiteral("abc"));
    QTest::keyClick(form->Memo2->BigPane(), Qt::Key_Delete);
    EXPECT_EQ(form->Memo2->BigPane()->Lines()->Bytes(), bytes.size());
    EXPECT_TRUE(form->Memo2->toPlainText().isEmpty()) << "the text pane underneath took the keys";
}

// The read-only note is a note, not a line of the text: its own background,
// and its words whole (wrapped where the pane is narrower than they are) in
// both panes at the window's stored size and maximised.
TEST_F(BigPane, DrawsTheReadOnlyNoteWholeOnItsOwnBackground) {
    const auto ink = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    for (const bool maximised : {false, true}) {
        if (maximised) {
            form->showMaximized();
            QApplication::processEvents();
        }
        for (TMemo* memo : {form->Memo1, form->Memo2}) {
            SCOPED_TRACE(std::string(maximised ? "maximised, " : "stored size, ") + memo->objectName().toStdString());
            memo->ShowKept(LinesOf("a line of the log\r\n"));
            QApplication::processEvents();
            TPaneNote* note = memo->BigPane()->Note();
            ASSERT_TRUE(note->isVisible());
            const QImage shown = Grab(*note);
            const QImage lines = Grab(*memo->BigPane()->viewport());
            const qreal ratio = shown.devicePixelRatio();
            const QRgb background = shown.pixel(1, shown.height() / 2);
            EXPECT_NE(background, lines.pixel(lines.width() - 2, lines.height() - 2))
                << "the note's background is the text's";
            EXPECT_NE(background, form->palette().color(QPalette::Window).rgb())
                << "the note's background is the window's";
            // The same words drawn on a strip wide enough for them.
            QImage whole(QSize(4000, shown.height()), QImage::Format_RGB32);
            whole.setDevicePixelRatio(ratio);
            whole.fill(note->palette().color(QPalette::ToolTipBase));
            {
                QPainter painter(&whole);
                painter.setFont(note->font());
                painter.setPen(note->palette().color(QPalette::ToolTipText));
                painter.drawText(QPointF(4, QFontMetricsF(note->font()).ascent() + 2), note->Text());
            }
            EXPECT_GE(ink(shown), ink(whole) * 99 / 100) << "words are cut off";
            EXPECT_GT(ink(whole), 100);
            // Nothing reaches the note's right or bottom edge.
            for (int y = 0; y < shown.height(); ++y)
                for (int x = shown.width() - 2; x < shown.width(); ++x)
                    ASSERT_GE(qGray(shown.pixel(x, y)), 128) << "ink at the right edge, row " << y;
            for (int x = 0; x < shown.width(); ++x)
                ASSERT_GE(qGray(shown.pixel(x, shown.height() - 1)), 128) << "ink at the bottom edge";
            memo->ShowLaidOut();
        }
    }
}

// A line far wider than the pane is laid out only around the columns in
// view, and those columns come out where the text pane draws them.
TEST_F(BigPane, DrawsALongLineScrolledSidewaysAsTheTextPane) {
    std::string line;
    while (line.size() < 20000) line += Sjis("0123456789あいう");
    form->Button1->setFocus();
    const std::unique_ptr<TMemo> small = TextPaneLike(*form->Memo2, FileBytesToPaneText(line));
    form->Memo2->ShowKept(LinesOf(line));
    TBigPane* pane = form->Memo2->BigPane();
    const int column = 16 * 600;  // a whole number of repeats: no character cut
    const int half = qRound(QFontMetricsF(pane->font()).horizontalAdvance(u' '));
    small->horizontalScrollBar()->setValue(column * half);
    pane->horizontalScrollBar()->setValue(column);
    QApplication::processEvents();
    ASSERT_EQ(small->horizontalScrollBar()->value(), column * half);
    ExpectSamePixels(*small->viewport(), *pane->viewport(), pane->TextOrigin().y() + pane->LineHeight());
}

// Keys and the mouse select as in a text pane; Ctrl+C copies the selection
// in the text pane's formats.
TEST_F(BigPane, SelectsWithKeysAndMouseAndCopiesAsTheTextPane) {
    const std::string bytes = Sjis("一行目 abc\r\n二行目\tdef\r\n三行目\r\n");
    form->Memo2->ShowKept(LinesOf(bytes));
    TBigPane* pane = form->Memo2->BigPane();
    pane->setFocus();
    const auto copied = [&] {
        QApplication::clipboard()->clear();
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        return mime ? mime->text() : QString();
    };
    struct Case {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        QString expected;
    };
    const Case cases[] = {
        {"shift+end from the start",
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End, Qt::ShiftModifier}},
         QStringLiteral("一行目 abc")},
        {"down twice, shift+up",
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_Up, Qt::ShiftModifier}},
         QStringLiteral("二行目\tdef\n")},
        {"shift+right over a double-byte character",
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
         QStringLiteral("一行")},
        {"ctrl+a", {{Qt::Key_A, Qt::ControlModifier}}, QStringLiteral("一行目 abc\n二行目\tdef\n三行目\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, modifiers] : c.keys) QTest::keyClick(pane, key, modifiers);
        EXPECT_EQ(copied(), c.expected);
    }
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    QStringList formats = mime->formats();
    formats.sort();
    EXPECT_EQ(formats, QStringList({QStringLiteral("text/html"), QStringLiteral("text/plain"),
                                    QStringLiteral("text/richtext"), QStringLiteral("text/rtf")}));
    EXPECT_TRUE(mime->html().contains(QStringLiteral("<pre style=\"font-family: 'IPAGothic', 'ＭＳ ゴシック', ")));
    EXPECT_EQ(mime->data(QStringLiteral("text/rtf")).toStdString(),
              ColumnKeepingRtf(mime->text().toStdU16String(), u"IPAGothic"));

    // A drag from the second character of the first line to the third line.
    const QPoint origin = pane->TextOrigin();
    const int half = qRound(QFontMetricsF(pane->font()).horizontalAdvance(u' '));
    const int row = pane->LineHeight();
    QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, origin + QPoint(2 * half + 1, row / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(origin + QPoint(2 * half + 1, 2 * row + row / 2)),
                     pane->viewport()->mapToGlobal(QPointF(origin + QPoint(2 * half + 1, 2 * row + row / 2))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &move);
    QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, origin + QPoint(2 * half + 1, 2 * row + row / 2));
    EXPECT_EQ(copied(), QStringLiteral("行目 abc\n二行目\tdef\n三"));
    QApplication::clipboard()->clear();
}

// The wheel, the bar and the keys move the view by lines, as in the text
// pane; the caret keys bring the caret's line into view.
TEST_F(BigPane, ScrollsByWheelBarAndKeys) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    form->Memo2->ShowKept(LinesOf(bytes));
    TBigPane* pane = form->Memo2->BigPane();
    pane->setFocus();
    QWheelEvent wheel(QPointF(20, 20), pane->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane->viewport(), &wheel);
    EXPECT_EQ(pane->FirstVisibleLine(), static_cast<std::size_t>(QApplication::wheelScrollLines()));
    pane->verticalScrollBar()->setValue(500);
    EXPECT_EQ(pane->FirstVisibleLine(), 500u);
    EXPECT_EQ(pane->verticalScrollBar()->maximum(), 1000) << "1001 lines: the last, empty, can come to the top";

    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    const std::size_t shown = pane->FirstVisibleLine();
    EXPECT_GT(shown, 900u);
    EXPECT_LE(shown, 1000u);
    QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(pane->FirstVisibleLine(), 0u);
    QTest::keyClick(pane, Qt::Key_PageDown);
    EXPECT_GT(pane->FirstVisibleLine(), 10u);
    QTest::keyClick(pane, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    const std::size_t page = pane->FirstVisibleLine();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line %1\n").arg(page));
    QApplication::clipboard()->clear();
}

// Shapes the text pane could not hold (it took gigabytes or crashed on them)
// are shown by the big pane: every line there, a line of 64 MiB laid out
// only where it is shown.
TEST_F(BigPane, ShowsShapesTheTextPaneCouldNotHold) {
    struct Shape {
        const char* name;
        std::string bytes;
        std::size_t lines;
    };
    const std::size_t mib = std::size_t{1} << 20;
    const Shape shapes[] = {
        {"32 MiB of bare breaks", std::string(32 * mib, '\n'), 32 * mib + 1},
        {"one line of 64 MiB", std::string(64 * mib, 'x'), 1},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        WriteFile(Path("shape.txt"), shape.bytes);
        Load(Path("shape.txt"));
        ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
        ASSERT_TRUE(form->Memo1->ShowsKept());
        EXPECT_EQ(form->Memo1->BigPane()->Lines()->Count(), shape.lines);
        // Scrolled to the far end of the widest line, it still draws.
        TBigPane* pane = form->Memo1->BigPane();
        pane->horizontalScrollBar()->setValue(pane->horizontalScrollBar()->maximum());
        pane->ScrollToLine(shape.lines - 1);
        EXPECT_FALSE(Grab(*pane->viewport()).isNull());
    }
}

// The way of a log too large to lay out, through the buttons: every step
// shows or gives what the text pane and the command line would.
TEST_F(BigPane, ALogOf200MegabytesLoadsConvertsCopiesAndSavesAsTheCommandLine) {
    std::string log;
    log.reserve(std::size_t{201} << 20);
    const std::string names[] = {Sjis("太郎"), Sjis("ながいなまえのひと"), "Bob", Sjis("花子")};
    for (std::size_t i = 0; log.size() < std::size_t{200} << 20; ++i) {
        log += names[i % 4] + Sjis("の発言:(12:34:") + std::to_string(10 + i % 50) + ")\r\n";
        log += " " + Sjis("こんにちは、") + std::to_string(i) + "\r\n";
        if (i % 3 == 0) log += Sjis(" 二行目です\tタブ") + "\r\n";
    }
    const std::string lastLine = Sjis(" 最後の行です");
    log += "Zed" + Sjis("の発言:(23:59:59)") + "\r\n" + lastLine + "\r\n";
    WriteFile(Path("big.txt"), log);

    // The busy cursor shows from the click until the pane shows the text.
    bool busyThroughout = true;
    int ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        if (!form->Memo1->ShowsKept())
            busyThroughout &=
                QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    watch.start(5);
    Load(Path("big.txt"));
    watch.stop();
    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    ASSERT_TRUE(form->Memo1->ShowsKept());
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(busyThroughout);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The first line and, scrolled to the end, the last: as the text pane
    // draws them.
    TBigPane* input = form->Memo1->BigPane();
    const int oneLine = input->TextOrigin().y() + input->LineHeight();
    {
        const std::unique_ptr<TMemo> small = TextPaneLike(
            *form->Memo1, DecodePaneText(log.substr(0, log.find('\r')), TEncoding::Cp932, TLineBreaks::Translate));
        ExpectSamePixels(*small->viewport(), *input->viewport(), oneLine);
    }
    input->ScrollToLine(input->Lines()->Count() - 2);  // the empty line after the last break follows it
    ASSERT_EQ(input->Lines()->LineBytes(input->FirstVisibleLine()), lastLine);
    {
        const std::unique_ptr<TMemo> small =
            TextPaneLike(*form->Memo1, DecodePaneText(lastLine, TEncoding::Cp932, TLineBreaks::Keep));
        ExpectSamePixels(*small->viewport(), *input->viewport(), oneLine);
    }

    // Convert, Select all + Ctrl+C, Save: the command line's output.
    Click(form->Button3);
    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    ASSERT_TRUE(form->Memo2->ShowsKept());
    QProcess converter;
    converter.start(QStringLiteral(MIRELO_LOG_CONVERT), {QStringLiteral("-o"), Path("cli.txt"), Path("big.txt")});
    ASSERT_TRUE(converter.waitForFinished(60000));
    ASSERT_EQ(converter.exitCode(), 0);
    const std::string expected = ReadFile(Path("cli.txt"));

    Click(form->Button4);
    QApplication::clipboard()->clear();
    QTest::keyClick(form->Memo2->BigPane(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->formats(), QStringList{QStringLiteral("text/plain")})
        << "no HTML nor RTF for a copy of this size";
    EXPECT_TRUE(copied->text() == FileBytesToPaneText(expected)) << "the copy differs from the converter's output";
    QApplication::clipboard()->clear();

    Save(Path("window.txt"));
    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    EXPECT_TRUE(ReadFile(Path("window.txt")) == expected) << "the saved bytes differ from the converter's";

    // Clear input: back to the text pane, empty, to paste into.
    Click(form->Button6);
    EXPECT_FALSE(form->Memo1->ShowsKept());
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form->Document().InputBytes(), nullptr);
}

}  // namespace
