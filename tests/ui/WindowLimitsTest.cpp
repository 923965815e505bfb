// The window at its limits, through the real buttons: the bytes it saves are
// the command line's for any input, the clipboard gets only what keeps the
// columns, a paste or a conversion too large for memory is refused with the
// panes as they were, and long work runs off the GUI thread.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "conversion/ConvertLog.h"
#include "document/ClipboardForms.h"
#include "tests/support/Cp932Codes.h"
#include "tests/support/PaneBytes.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"
#include "ui/BusyWork.h"

namespace {

using namespace std::string_literals;

class WindowLimits : public FileWindowTest {
protected:
    // The command line's output for a file under the same options.
    std::string CommandLine(const QString& input, const TConvertOptions& options) {
        QStringList arguments;
        if (!options.DropTime) arguments << QStringLiteral("--keep-time");
        if (!options.ShortenNames)
            arguments << QStringLiteral("--no-shorten");
        else
            arguments << QStringLiteral("--width") << QString::number(std::max(options.WidthIndex + 1, 0));
        if (!options.TabSeparator) arguments << QStringLiteral("--space");
        arguments << QStringLiteral("-o") << Path("cli-out") << input;
        QProcess converter;
        converter.start(QStringLiteral(MIRELO_LOG_CONVERT), arguments);
        EXPECT_TRUE(converter.waitForFinished(30000));
        EXPECT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
        return ReadFile(Path("cli-out"));
    }

    // Load, Convert, Select all and Save through the buttons; the saved
    // bytes. When the conversion gave no line, Save may be disabled: then
    // the output pane's bytes, which Save would write, stand in.
    std::string WindowRoad(const QString& input, const TConvertOptions& options) {
        Load(input);
        SetOptions(options);
        Click(form->Button3);
        if (!form->Button2->isEnabled()) {
            EXPECT_LE(form->Memo2->document()->blockCount(), 2);
            return form->Document().OutputBytes() ? JoinBlocks(*form->Document().OutputBytes()) : "<no bytes>";
        }
        Click(form->Button4);
        QFile::remove(Path("window-out"));
        Save(Path("window-out"));
        return ReadFile(Path("window-out"));
    }
};

TEST_F(WindowLimits, SavesTheCommandLinesBytesForLogsTheCodecDoesNotKeep) {
    // The codes a decoding and an encoding do not give back as themselves.
    const std::vector<std::string> codes = Cp932SecondCodes();
    ASSERT_EQ(codes.size(), 398u);
    std::string everyCode = Sjis("太郎の発言:(12:34:56)") + "\r\n ";
    for (const std::string& code : codes) everyCode += code;
    everyCode += "\r\n";
    for (const std::string& code : codes) everyCode += code + Sjis("の発言:(") + code + "\r\n " + code + "\r\n";

    struct Case {
        const char* name;
        std::string log;
        bool dropTime;
    };
    const Case cases[] = {
        // 戦 is 0x90 0xED: its second byte starts the time field and meets
        // the marker's first byte 0x82 as 0xED82, which decodes to a
        // character whose preferred code is 0xFA9E.
        {"time field starting with a trail byte", Sjis("戦の発言:(X") + "\r\n hi\r\n", false},
        {"every code in names, remarks and times", everyCode, false},
        {"every code, time dropped", everyCode, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("log.txt"), c.log);
        TConvertOptions options;
        options.DropTime = c.dropTime;
        options.ShortenNames = false;
        EXPECT_EQ(WindowRoad(Path("log.txt"), options), CommandLine(Path("log.txt"), options));
        EXPECT_TRUE(errors.empty());
    }
}

// Text typed into a pane has no bytes of its own: an edit makes the commands
// encode the pane's text, so a code with two forms comes back as the
// preferred one (0xED40 as 0xFA5C) from the edit on, and not before.
TEST_F(WindowLimits, AnEditMakesTheCommandsEncodeThePanesText) {
    const std::string log = Sjis("太郎の発言:(12:34:56)") + "\r\n \xED\x40\r\n";
    WriteFile(Path("log.txt"), log);
    enum class Edit { None, Input, Output };
    struct Case {
        const char* name;
        Edit edit;
        std::string saved;
    };
    const Case cases[] = {
        {"no edit", Edit::None, Sjis("太郎") + " \t \xED\x40\r\n"},
        {"typed into the input", Edit::Input, Sjis("太郎") + " \t \xFA\x5C\r\n"},
        {"typed into the output", Edit::Output, Sjis("太郎") + " \t \xFA\x5Cz\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Path("log.txt"));
        SetOptions(TConvertOptions{});
        form->CheckBox2->setChecked(false);  // width measured: the name alone
        if (c.edit == Edit::Input) {
            // Typed and taken back: the same text, no longer the file's bytes.
            form->Memo1->setFocus();
            form->Memo1->moveCursor(QTextCursor::End);
            QTest::keyClicks(form->Memo1, QStringLiteral("z"));
            QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        }
        Click(form->Button3);
        if (c.edit == Edit::Output) {
            form->Memo2->setFocus();
            form->Memo2->moveCursor(QTextCursor::End);
            form->Memo2->moveCursor(QTextCursor::PreviousCharacter);
            QTest::keyClicks(form->Memo2, QStringLiteral("z"));
        }
        Save(Path("out.txt"));
        EXPECT_EQ(ReadFile(Path("out.txt")), c.saved);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowLimits, CopyOffersPlainTextAndColumnKeepingHtmlAndRtfOnly) {
    form->Memo1->setPlainText(QStringLiteral("太郎の発言:(12:34:56)\n <b>&amp; \"x\"\n 二行目\n"));
    Click(form->Button3);
    Click(form->Button4);
    QApplication::clipboard()->clear();
    QTest::keyClick(form->Memo2, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    QStringList formats = copied->formats();
    formats.sort();
    EXPECT_EQ(formats, QStringList({QStringLiteral("text/html"), QStringLiteral("text/plain"),
                                    QStringLiteral("text/richtext"), QStringLiteral("text/rtf")}));
    const QString text = form->Memo2->toPlainText();
    EXPECT_EQ(copied->text(), text);
    ASSERT_TRUE(text.contains(u'\t'));
    // The HTML names the font the pane is drawn with first, and has the
    // TABs as spaces; the plain text keeps them.
    const QString html = copied->html();
    EXPECT_TRUE(html.contains(QStringLiteral("<pre style=\"font-family: 'IPAGothic', 'ＭＳ ゴシック', ")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(u'\t'));
    const QString expanded = QString::fromStdU16String(TabsExpanded(text.toStdU16String()));
    EXPECT_TRUE(html.contains(expanded.toHtmlEscaped() + QStringLiteral("</pre>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("        &lt;b&gt;&amp;amp; &quot;x&quot;\n"))) << html.toStdString();
    const QByteArray rtf = copied->data(QStringLiteral("text/rtf"));
    EXPECT_EQ(rtf.toStdString(), ColumnKeepingRtf(text.toStdU16String(), u"IPAGothic"));
    EXPECT_EQ(copied->data(QStringLiteral("text/richtext")), rtf);
}

// A paste the memory could hold but the pane could not lay out at once
// (100 MB took 13.5 s with the window frozen) is refused at once with the way
// to show it; a paste as large as Load lays out goes in.
TEST_F(WindowLimits, APasteTooLargeToLayOutIsRefusedWithTheWayToLoadIt) {
    const QString remark = QStringLiteral("太郎の発言:(12:34:56)\n こんにちは、今日はいい天気ですね\n");
    form->Memo1->setPlainText(QStringLiteral("前の入力"));
    form->Memo1->setFocus();
    QApplication::clipboard()->setText(remark.repeated((qsizetype{20} << 20) / remark.size()));
    QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Text, QStringLiteral("貼り付ける文字列が大きすぎて、入力欄に一度には入りません\n"
                                             "文字列をファイルに保存して、「読み込み」で読み込んでください "
                                             "(大きなテキストは読み取り専用で表示されます)"));
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("前の入力"));

    // The output pane refuses it too, in its own words.
    form->Memo2->setFocus();
    QTest::keyClick(form->Memo2, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].Text, QStringLiteral("貼り付ける文字列が大きすぎて、変換結果の欄に一度には入りません\n"
                                             "文字列はファイルに保存して使ってください."));
    EXPECT_TRUE(form->Memo2->toPlainText().isEmpty());
    errors.clear();

    const QString fits = remark.repeated((qsizetype{4} << 20) / remark.size());
    QApplication::clipboard()->setText(fits);
    form->Memo1->selectAll();
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Memo1->toPlainText(), fits);
    QApplication::clipboard()->clear();
}

TEST_F(WindowLimits, APasteTooLargeForMemoryIsRefusedAndTheInputStays) {
    WriteFile(Path("log.txt"), Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"));
    Load(Path("log.txt"));
    const QString before = form->Memo1->toPlainText();
    // Sixteen million empty lines: 32 MB of text, gigabytes in a pane.
    QApplication::clipboard()->setText(QString(qsizetype{16} << 20, u'\n'));
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].Text.startsWith(QStringLiteral("貼り付ける文字列が大きすぎて、入力欄に入りません")));
    EXPECT_TRUE(errors[0].Text.contains(QStringLiteral("mirelo-log-convert")));
    EXPECT_EQ(form->Memo1->toPlainText(), before);
    EXPECT_NE(form->Document().InputBytes(), nullptr) << "a refused paste changes nothing";

    QApplication::clipboard()->setText(QStringLiteral(" 追加"));
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(form->Memo1->toPlainText().endsWith(QStringLiteral(" 追加")));
    EXPECT_EQ(form->Document().InputBytes(), nullptr);
    QApplication::clipboard()->clear();
}

TEST_F(WindowLimits, AConversionTooLargeForMemoryIsRefusedAndThePanesStay) {
    // 4 MiB in: a 128 KiB name and 32,768 remark lines, names not
    // shortened, give 4.3 GB out.
    std::string log = std::string(std::size_t{128} << 10, 'n') + Sjis("の発言:(12:34:56)") + "\r\n";
    for (int i = 0; i < 32768; ++i) log += " hi\r\n";
    WriteFile(Path("log.txt"), log);
    Load(Path("log.txt"));
    form->Memo2->setPlainText(QStringLiteral("前の出力\n"));
    form->CheckBox2->setChecked(false);
    Click(form->Button3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Text, QStringLiteral("変換結果が大きすぎて、この画面には出せません\n"
                                             "大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
                                             "mirelo-log-convert -o 変換後.txt 変換前.txt."));
    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("前の出力\n"));
    EXPECT_EQ(form->Document().InputBytes() ? *form->Document().InputBytes() : std::string(), log);
}

TEST(BusyWork, RunsOffTheGuiThreadWhileTheLoopRepaintsUnderABusyCursor) {
    QWidget window;
    window.show();
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    const QThread* gui = QThread::currentThread();
    std::atomic<bool> release = false;
    QTimer::singleShot(50, [&] {
        // The GUI thread runs while the work waits: events and painting go on.
        const QCursor* cursor = QApplication::overrideCursor();
        EXPECT_EQ(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor, Qt::WaitCursor);
        window.repaint();
        release = true;
    });
    const int result = RunBusy([&] {
        EXPECT_NE(QThread::currentThread(), gui);
        while (!release) QThread::msleep(1);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // An error of the work reaches the GUI thread as it was thrown.
    try {
        RunBusy([] { throw TError(QStringLiteral("ファイル /x は開けません")); });
        ADD_FAILURE() << "not rethrown";
    } catch (const TError& error) {
        EXPECT_STREQ(error.what(), "ファイル /x は開けません");
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
