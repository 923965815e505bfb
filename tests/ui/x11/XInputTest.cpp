// The window under a real X server with a window manager: input made with
// XTest (xdotool) while a command runs arrives through the platform's own
// event path, not through QTest, and must be dropped as well; Esc typed
// there stops the command; a paste too big to lay out is refused at once.
// Run by x-input-test.sh, which starts Xvfb and openbox.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Sjis.h"
#include "tests/ui/WindowFixture.h"
#include "tests/ui/x11/XSession.h"
#include "ui/Memo.h"

namespace {

// XDoTool with the words as Qt holds them.
bool XdoTool(const QStringList& arguments) {
    std::vector<std::string> words;
    for (const QString& word : arguments) words.push_back(word.toStdString());
    return XDoTool(words);
}

QStringList At(const QWidget& widget) {
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    return {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())};
}

bool ProgressShows(const QWidget& window) {
    auto* progress = window.findChild<QFrame*>(QStringLiteral("BusyProgress"));
    return progress != nullptr && progress->isVisible();
}

// A log of about `bytes` bytes in long remarks: Convert takes seconds.
void WriteBigLog(const QString& path, std::size_t bytes) {
    const std::string speaker = Sjis("太郎の発言:(12:34:56)") + "\r\n";
    std::string chunk;
    while (chunk.size() < (std::size_t{1} << 20)) {
        chunk += speaker;
        for (int i = 0; i < 10; ++i) chunk += " x\r\n";
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (std::size_t written = 0; written < bytes; written += chunk.size())
        ASSERT_EQ(file.write(chunk.data(), static_cast<qint64>(chunk.size())), static_cast<qint64>(chunk.size()));
}

// One act of the person, made with xdotool while the progress line shows,
// checked to have started and ended inside the command.
struct TAct {
    const char* Name;
    std::function<QStringList(const TForm1&)> Arguments;
    bool Started = false;
    bool ProgressBefore = false;
    bool ProgressAfter = false;
    bool Succeeded = false;
};

class XInput : public FileWindowTest {
protected:
    void SetUp() override {
        FileWindowTest::SetUp();
        // The window manager gives the window focus once it is mapped.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Loads a big log into the kept pane, for the Convert that follows.
    std::size_t LoadBigLog() {
        const QString path = Path("big.txt");
        WriteBigLog(path, kBigLogBytes);
        Load(path);
        const std::size_t loaded = form->Document().InputBytes() ? form->Document().InputBytes()->size() : 0;
        QFile::remove(path);
        return loaded;
    }

    // The Convert is started by Ctrl+Enter typed in the input pane, through
    // X; each act then runs on a thread of its own, one after the other, once
    // the progress line shows, and the GUI thread checks the line before and
    // after each. Returns once the Convert is over and the queue is empty.
    void ConvertWhile(std::vector<TAct>& acts) {
        std::atomic<int> running{-1};  // the act on its way, or -1
        std::atomic<bool> finished{false};
        bool sawProgress = false;
        std::size_t nextAct = 0;
        std::thread worker;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (running.load() >= 0) {
                if (!finished.load()) return;
                worker.join();
                acts[static_cast<std::size_t>(running.load())].ProgressAfter = ProgressShows(*form);
                running = -1;
                ++nextAct;
            }
            if (!ProgressShows(*form)) return;
            sawProgress = true;
            if (nextAct >= acts.size()) return;
            TAct& act = acts[nextAct];
            act.Started = true;
            act.ProgressBefore = true;
            finished = false;
            running = static_cast<int>(nextAct);
            worker = std::thread([&act, &finished, arguments = act.Arguments(*form)] {
                act.Succeeded = XdoTool(arguments);
                finished = true;
            });
        });
        poll.start();
        form->Memo1->setFocus();
        ASSERT_TRUE(XdoTool({QStringLiteral("key"), QStringLiteral("ctrl+Return")}));
        // The Convert starts when the key arrives, shows its progress line
        // after half a second and ends in seconds.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && !(sawProgress && !ProgressShows(*form) && running.load() < 0))
            QTest::qWait(10);
        poll.stop();
        if (worker.joinable()) worker.join();
        QTest::qWait(500);  // anything still queued would run now
    }

    static constexpr std::size_t kBigLogBytes = std::size_t{300} << 20;
};

TEST_F(XInput, ClicksKeysAndTheWheelDuringAConvertAreDropped) {
    const std::size_t loaded = LoadBigLog();
    ASSERT_TRUE(form->Memo1->ShowsKept());
    ASSERT_GE(loaded, kBigLogBytes);
    QScrollBar* scroll = form->Memo1->BigPane()->verticalScrollBar();
    ASSERT_EQ(scroll->value(), 0);

    std::vector<TAct> acts = {
        {"a click on 変換前クリア",
         [](const TForm1& window) {
             return At(*window.Button6) + QStringList{QStringLiteral("click"), "1"};
         }},
        {"Ctrl+End in the input pane",
         [](const TForm1&) {
             return QStringList{QStringLiteral("key"), "ctrl+End"};
         }},
        {"the wheel over the input pane",
         [](const TForm1& window) {
             return At(*window.Memo1) + QStringList{QStringLiteral("click"), "--repeat", "5", "--delay", "20", "5"};
         }},
    };
    ConvertWhile(acts);

    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    for (const TAct& act : acts) {
        SCOPED_TRACE(act.Name);
        ASSERT_TRUE(act.Started) << "the Convert ended before this act";
        EXPECT_TRUE(act.Succeeded);
        EXPECT_TRUE(act.ProgressBefore);
        EXPECT_TRUE(act.ProgressAfter) << "the Convert ended while this act was made";
    }
    EXPECT_TRUE(form->Memo2->ShowsKept()) << "the Convert did not run";
    EXPECT_TRUE(form->Memo1->ShowsKept()) << "the input pane was cleared by a click made during the Convert";
    ASSERT_TRUE(form->Document().InputBytes());
    EXPECT_EQ(form->Document().InputBytes()->size(), loaded);
    EXPECT_EQ(scroll->value(), 0) << "the input pane scrolled by keys or the wheel used during the Convert";

    // Afterwards the same input works again.
    ASSERT_TRUE(
        XdoTool(At(*form->Memo1) + QStringList{QStringLiteral("click"), "--repeat", "5", "--delay", "20", "5"}));
    QTest::qWait(300);
    EXPECT_GT(scroll->value(), 0);
}

TEST_F(XInput, EscTypedDuringAConvertStopsIt) {
    LoadBigLog();
    ASSERT_TRUE(form->Memo1->ShowsKept());
    std::vector<TAct> acts = {
        {"Esc",
         [](const TForm1&) {
             return QStringList{QStringLiteral("key"), "Escape"};
         }},
    };
    QElapsedTimer clock;
    clock.start();
    ConvertWhile(acts);
    ASSERT_TRUE(acts[0].Started);
    EXPECT_TRUE(acts[0].ProgressBefore);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(form->Memo2->ShowsKept()) << "the Convert ran to its end";
    EXPECT_TRUE(form->Memo2->toPlainText().isEmpty());
    EXPECT_FALSE(form->Document().OutputBytes());
}

// Ctrl+V typed through X with a text on the clipboard that the pane could not
// lay out at once: refused with the way to load it, the pane as it was; a
// small text then goes in the same way.
TEST_F(XInput, APasteTooLargeToLayOutIsRefused) {
    const QString remark = QStringLiteral("太郎の発言:(12:34:56)\n こんにちは、今日はいい天気ですね\n");
    QApplication::clipboard()->setText(remark.repeated((qsizetype{20} << 20) / remark.size()));
    form->Memo1->setFocus();
    ASSERT_TRUE(XdoTool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    QElapsedTimer clock;
    clock.start();
    while (errors.empty() && clock.elapsed() < 20000) QTest::qWait(10);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(
        errors[0].Text.startsWith(QStringLiteral("貼り付ける文字列が大きすぎて、入力欄に一度には入りません\n")));
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());

    QApplication::clipboard()->setText(remark);
    ASSERT_TRUE(XdoTool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    clock.restart();
    while (form->Memo1->toPlainText().isEmpty() && clock.elapsed() < 5000) QTest::qWait(10);
    EXPECT_EQ(form->Memo1->toPlainText(), remark);
    EXPECT_EQ(errors.size(), 1u);
    QApplication::clipboard()->clear();
}

// A paste the pane lays out holds the GUI thread for about a second: a click
// on 変換前クリア made through X meanwhile waits in the X connection, and is
// dropped when the paste is over, not run.
TEST_F(XInput, AClickMadeWhileABigPasteIsLaidOutIsDropped) {
    const QString remark = QStringLiteral("太郎の発言:(12:34:56)\n こんにちは、今日はいい天気ですね\n");
    const QString big = remark.repeated((qsizetype{4} << 20) / remark.size());
    QApplication::clipboard()->setText(big);
    using TClock = std::chrono::steady_clock;
    TClock::time_point inserted{};
    bool progressShown = false;
    QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, form.get(), [&] {
        if (inserted != TClock::time_point{}) return;
        inserted = TClock::now();
        progressShown = ProgressShows(*form);
    });
    form->Memo1->setFocus();
    const QStringList click = At(*form->Button6) + QStringList{QStringLiteral("click"), "1"};
    std::atomic<bool> done{false};
    bool clicked = false;
    TClock::time_point clickedAt{};
    std::thread person([&] {
        if (XdoTool({QStringLiteral("key"), QStringLiteral("ctrl+v")})) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            clicked = XdoTool(click);
            clickedAt = TClock::now();
        }
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done.load() && clock.elapsed() < 30000) QTest::qWait(10);
    person.join();
    QTest::qWait(500);  // anything still queued would run now

    ASSERT_TRUE(clicked);
    ASSERT_NE(inserted, TClock::time_point{}) << "the paste did not go in";
    EXPECT_LT(clickedAt, inserted) << "the click came after the paste: this shows nothing";
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Memo1->toPlainText(), big) << "the paste was cleared by a click made during it";
    QApplication::clipboard()->clear();
}

}  // namespace
