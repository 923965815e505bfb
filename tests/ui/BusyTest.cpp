// The window while a command works: input made meanwhile is dropped, not run
// later; Esc and closing the window stop the command; a long one shows a
// progress line.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "files/FileAccessTesting.h"
#include "tests/support/PaneBytes.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"
#include "ui/BusyWork.h"

namespace {

// A click as the window system would have queued it: posted, delivered the
// next time the GUI thread takes events.
void PostClick(QWidget* button) {
    const QPointF at = QRectF(button->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

TEST_F(FileWindowTest, ClearClickedDuringALongLoadIsDroppedAndTheLoadedTextStays) {
    // 1.75 MiB in long remarks: about as much as the text pane lays out (more
    // goes to the big pane, which has no filling to wait for).
    const std::string speaker = Sjis("太郎の発言:(12:34:56)") + "\r\n";
    const std::string remark = " " + std::string(1000, 'x') + "\r\n";
    std::string log;
    while (log.size() < (std::size_t{7} << 18)) log += speaker + remark;
    WriteFile(Path("big.txt"), log);
    form->Memo1->setPlainText(QStringLiteral("前の入力"));
    // The read lasts past the first click on any machine: read in less,
    // the click came once the window was idle again and cleared the pane.
    SetReadPauseForTesting(300);
    const std::shared_ptr<void> fastReadsAgain(nullptr, [](void*) { SetReadPauseForTesting(0); });

    // Clicked while the file is read, off the GUI thread...
    bool busyCursorWhileReading = false;
    QTimer::singleShot(5, form.get(), [&] {
        busyCursorWhileReading =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        Click(form->Button6);
    });
    // ...and while the GUI thread fills the pane, which takes seconds: that
    // click waits in the queue until the pane is full.
    bool busyCursorWhileFilling = false;
    bool posted = false;
    QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, form.get(), [&] {
        if (posted) return;
        posted = true;
        busyCursorWhileFilling =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        PostClick(form->Button6);
    });
    Load(Path("big.txt"));
    QTest::qWait(50);  // anything still queued would run now

    EXPECT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    ASSERT_FALSE(form->Memo1->ShowsKept());
    EXPECT_TRUE(busyCursorWhileReading);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(busyCursorWhileFilling);
    EXPECT_EQ(PaneTextToFileBytes(form->Memo1->toPlainText()).size(), log.size())
        << "the loaded text was cleared by a click made during the load";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A big paste holds the GUI thread while the pane lays it out: the busy
// cursor and the progress line show from its start, and a click made
// meanwhile is dropped.
TEST_F(WindowTest, ABigPasteShowsTheBusyStateAndDropsAClickMadeMeanwhile) {
    const QString remark = QStringLiteral("太郎の発言:(12:34:56)\n こんにちは、今日はいい天気ですね\n");
    const QString big = remark.repeated((TMemo::kBusyPasteUnits * 2) / remark.size());
    struct {
        bool Seen = false;
        bool BusyCursor = false;
        bool ProgressShown = false;
        QString Line;
    } during;
    bool clickDuring = true;
    QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, form.get(), [&] {
        if (during.Seen) return;
        during.Seen = true;
        during.BusyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        auto* progress = form->findChild<QFrame*>(QStringLiteral("BusyProgress"));
        during.ProgressShown = progress && progress->isVisible();
        if (progress) during.Line = progress->findChild<QLabel*>()->text();
        if (clickDuring) PostClick(form->Button6);
    });
    form->Memo1->setFocus();
    QApplication::clipboard()->setText(big);
    QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(50);  // anything still queued would run now

    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(during.Seen);
    EXPECT_TRUE(during.BusyCursor);
    EXPECT_TRUE(during.ProgressShown);
    EXPECT_EQ(during.Line, QStringLiteral("貼り付けています…")) << "Esc cannot stop a paste: not offered";
    EXPECT_EQ(form->Memo1->toPlainText(), big) << "the paste was cleared by a click made during it";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->findChild<QFrame*>(QStringLiteral("BusyProgress")), nullptr);

    // A small paste goes in with no busy state.
    during = {};
    clickDuring = false;
    QApplication::clipboard()->setText(QStringLiteral(" 追加"));
    QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(during.Seen);
    EXPECT_FALSE(during.BusyCursor);
    EXPECT_FALSE(during.ProgressShown);
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral(" 追加")));
    QApplication::clipboard()->clear();
}

// Work that runs until the test lets it go (or for at most a while), owning
// what it uses, as abandoned work must.
struct TLongWork {
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    auto operator()() const {
        return [flag = release] {
            for (int i = 0; i < 1000 && !flag->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return 1;
        };
    }
    ~TLongWork() { release->store(true); }
};

enum class TStopBy { Escape, Closing };

class StopTheWork : public WindowTest, public testing::WithParamInterface<TStopBy> {};

TEST_P(StopTheWork, StopsAtOnceAfterTheProgressLineShowed) {
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    const QImage idle = form->grab().toImage();
    QImage during;
    bool progressShown = false;
    TLongWork work;
    QElapsedTimer clock;
    qint64 stoppedAfter = -1;
    QTimer::singleShot(900, form.get(), [&] {
        during = form->grab().toImage();
        auto* progress = form->findChild<QFrame*>(QStringLiteral("BusyProgress"));
        progressShown = progress && progress->isVisible();
        clock.start();
        if (GetParam() == TStopBy::Escape)
            QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
        else
            form->close();
    });
    bool abandoned = false;
    {
        const TBusySpan busy(*form, u"読み込んでいます");
        try {
            RunBusy(work());
        } catch (const TCommandAbandoned&) {
            abandoned = true;
            stoppedAfter = clock.elapsed();
        }
    }
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    EXPECT_TRUE(abandoned);
    EXPECT_GE(stoppedAfter, 0);
    EXPECT_LT(stoppedAfter, 2000);
    EXPECT_TRUE(progressShown);
    EXPECT_NE(during, idle) << "no progress line drawn";
    if (GetParam() == TStopBy::Closing) {
        EXPECT_FALSE(form->isVisible());
    } else {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->grab().toImage(), idle) << "the progress line stayed";
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, StopTheWork, testing::Values(TStopBy::Escape, TStopBy::Closing),
                         [](const testing::TestParamInfo<TStopBy>& way) {
                             return std::string(way.param == TStopBy::Escape ? "Escape" : "Closing");
                         });

TEST_F(WindowTest, ShortCommandShowsNoProgressLine) {
    const TBusySpan busy(*form, u"変換しています");
    EXPECT_EQ(RunBusy([] { return 2; }), 2);
    auto* progress = form->findChild<QFrame*>(QStringLiteral("BusyProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
}

}  // namespace
