// Find and go to line through the real window: the keys open the bar in the
// window (no dialog), typing finds, Enter, F3 and Shift+F3 step through the
// matches with the window's words at either end, the match is selected and
// in view so that Ctrl+C copies it, Esc gives the focus back to the pane,
// and the caret's place shows under the pane, in the text pane and in the
// big pane alike.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTimer>

#include <memory>
#include <string>

#include "tests/ui/WindowFixture.h"
#include "ui/FindBar.h"
#include "ui/Memo.h"

namespace {

std::shared_ptr<const TTextLines> LinesOf(const std::string& bytes) {
    return std::make_shared<const TTextLines>(
        TTextLines::Of(std::make_shared<const std::string>(bytes), TEncoding::Cp932));
}

class Find : public WindowTest {
protected:
    TFindBar& Bar() const { return *form->FindBar1; }
    QString Said() const { return Bar().Message->text(); }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Typed a character at a time, as a keyboard (or an input method for
    // what no key gives) sends it.
    static void Type(const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static QString Clipboard() { return QApplication::clipboard()->text(); }
    // The selection of a text pane: its start and text.
    static std::pair<int, QString> Selected(const TMemo& pane) {
        return {pane.textCursor().selectionStart(), pane.textCursor().selectedText()};
    }
};

TEST_F(Find, StepsThroughTheMatchesOfTheTextPaneWithTheKeys) {
    form->Memo1->setPlainText(QStringLiteral("alpha Beta\ngamma beta\nＢＥＴＡ beta"));
    form->Memo1->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Bar().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Bar().FindField);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    Type(QStringLiteral("bet"));  // found as typed, case ignored
    EXPECT_EQ(Selected(*form->Memo1), std::pair(6, QStringLiteral("Bet")));
    Type(QStringLiteral("a"));
    EXPECT_EQ(Selected(*form->Memo1), std::pair(6, QStringLiteral("Beta")));
    Press(Qt::Key_Return);
    EXPECT_EQ(Selected(*form->Memo1), std::pair(17, QStringLiteral("beta")));
    Press(Qt::Key_F3);  // past the full-width ＢＥＴＡ
    EXPECT_EQ(Selected(*form->Memo1), std::pair(27, QStringLiteral("beta")));
    EXPECT_EQ(Said(), QString());
    Press(Qt::Key_F3);
    EXPECT_EQ(Selected(*form->Memo1), std::pair(6, QStringLiteral("Beta")));
    EXPECT_EQ(Said(), QStringLiteral("末尾まで検索しました。先頭から続けます"));
    Press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Selected(*form->Memo1), std::pair(27, QStringLiteral("beta")));
    EXPECT_EQ(Said(), QStringLiteral("先頭まで検索しました。末尾から続けます"));
    Press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Selected(*form->Memo1), std::pair(17, QStringLiteral("beta")));
    EXPECT_EQ(Said(), QString());

    Bar().MatchCase->setChecked(true);
    Bar().FindField->setFocus();
    Bar().FindField->clear();
    Type(QStringLiteral("ＢＥＴＡ"));  // full-width: only itself
    EXPECT_EQ(Selected(*form->Memo1), std::pair(22, QStringLiteral("ＢＥＴＡ")));
    Bar().FindField->clear();
    Type(QStringLiteral("beta"));
    EXPECT_EQ(Selected(*form->Memo1), std::pair(27, QStringLiteral("beta")));
    Press(Qt::Key_F3);  // wraps past Beta, whose case differs
    EXPECT_EQ(Selected(*form->Memo1), std::pair(17, QStringLiteral("beta")));
    Type(QStringLiteral("x"));
    EXPECT_EQ(Said(), QStringLiteral("見つかりません"));
    EXPECT_EQ(Selected(*form->Memo1), std::pair(17, QStringLiteral("beta"))) << "kept as it was";

    Press(Qt::Key_Escape);
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("beta"));
}

TEST_F(Find, SearchesThePaneFocusedLast) {
    form->Memo1->setPlainText(QStringLiteral("left"));
    form->Memo2->setPlainText(QStringLiteral("one\nright"));
    form->Memo2->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("right"));
    EXPECT_EQ(Selected(*form->Memo2), std::pair(4, QStringLiteral("right")));
    Bar().FindField->clear();
    Type(QStringLiteral("left"));
    EXPECT_EQ(Said(), QStringLiteral("見つかりません"));
    Press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), form->Memo2);
    EXPECT_EQ(form->CaretPlace2->text(), QStringLiteral("2 行 6 桁"));
}

TEST_F(Find, GoesToALineAndRefusesOneOutOfRange) {
    form->Memo1->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    form->Memo1->setFocus();
    EXPECT_EQ(form->CaretPlace1->text(), QStringLiteral("1 行 1 桁"));
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->CaretPlace1->text(), QStringLiteral("4 行 5 桁"));
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Bar().LineField);
    Type(QStringLiteral("5"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Said(), QStringLiteral("1 から 4 までの行番号を入れてください"));
    EXPECT_EQ(QApplication::focusWidget(), Bar().LineField);
    Bar().LineField->clear();
    Type(QStringLiteral("3"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Said(), QString());
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
    EXPECT_EQ(form->Memo1->textCursor().position(), 8);
    EXPECT_EQ(form->CaretPlace1->text(), QStringLiteral("3 行 1 桁"));
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(form->CaretPlace1->text(), QStringLiteral("3 行 3 桁"));
}

TEST_F(Find, FindsAndGoesToLinesInTheBigPane) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "12:00 name\tsome words of a log\r\n";
    bytes += "12:01 \x96\xBC\x91\x4F\tthe needle here\r\nlast";  // 名前 in code page 932
    form->Memo2->ShowKept(LinesOf(bytes));
    TBigPane& big = *form->Memo2->BigPane();
    big.setFocus();
    EXPECT_EQ(form->CaretPlace2->text(), QStringLiteral("1 行 1 桁"));
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("NEEDLE"));  // found once the typing pauses
    EXPECT_FALSE(big.Model().HasSelection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return big.Model().HasSelection(); }));
    EXPECT_EQ(big.Model().SelectionStart(), (TTextPlace{20000, 15}));
    EXPECT_EQ(big.SelectedText(), QStringLiteral("needle"));
    EXPECT_LE(big.Model().FirstLine(), 20000u);
    EXPECT_GT(big.Model().EndLine(), 20000u) << "scrolled into view";
    EXPECT_EQ(form->CaretPlace2->text(), QStringLiteral("20001 行 20 桁"));
    Press(Qt::Key_F3);
    EXPECT_EQ(Said(), QStringLiteral("末尾まで検索しました。先頭から続けます"));
    EXPECT_EQ(big.Model().SelectionStart(), (TTextPlace{20000, 15}));
    Bar().FindField->clear();
    Type(QStringLiteral("名前"));
    Press(Qt::Key_Return);  // at once, without waiting for the pause
    EXPECT_EQ(big.SelectedText(), QStringLiteral("名前"));
    Type(QStringLiteral("x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said() == QStringLiteral("見つかりません"); }));
    Press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), &big);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("名前"));

    Press(Qt::Key_G, Qt::ControlModifier);
    Type(QStringLiteral("20003"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Said(), QStringLiteral("1 から 20002 までの行番号を入れてください"));
    Bar().LineField->clear();
    Type(QStringLiteral("12345"));
    Press(Qt::Key_Return);
    EXPECT_EQ(big.Model().Caret(), (TTextPlace{12344, 0}));
    EXPECT_FALSE(big.Model().HasSelection());
    EXPECT_EQ(QApplication::focusWidget(), &big);
    EXPECT_EQ(form->CaretPlace2->text(), QStringLiteral("12345 行 1 桁"));
}

// A search of a big text runs as a busy command: Esc during it abandons it,
// and the selection stays as it was, with nothing said.
TEST_F(Find, EscStopsASearchOfABigTextWithTheSelectionAsItWas) {
    std::string bytes;
    const std::string line = "12:00 name\tsome words of a log\r\n";
    bytes.reserve((std::size_t{256} << 20) + line.size());
    while (bytes.size() < (std::size_t{256} << 20)) bytes += line;
    form->Memo1->ShowKept(LinesOf(bytes));
    TBigPane& big = *form->Memo1->BigPane();
    big.setFocus();
    Press(Qt::Key_G, Qt::ControlModifier);
    Type(QStringLiteral("5"));
    Press(Qt::Key_Return);
    ASSERT_EQ(big.Model().Caret(), (TTextPlace{4, 0}));
    Press(Qt::Key_F, Qt::ControlModifier);
    Bar().FindField->setText(QStringLiteral("absent"));  // as if pasted: no search yet
    bool busy = false;
    QTimer::singleShot(0, form.get(), [&] {
        busy = QApplication::overrideCursor() != nullptr;
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    });
    Press(Qt::Key_F3);
    EXPECT_TRUE(busy) << "no busy state while the search ran";
    EXPECT_EQ(big.Model().Caret(), (TTextPlace{4, 0}));
    EXPECT_FALSE(big.Model().HasSelection());
    EXPECT_EQ(Said(), QString());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
