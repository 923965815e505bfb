// Find and go to line typed through a real X server, as a person types them,
// in the text pane and in the big pane:
// Ctrl+F, the word, Enter, F3, Shift+F3 and Esc, then Ctrl+G, a number and
// Enter, arriving by the platform's own key path (shortcuts included), not
// QTest's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>

#include "tests/ui/WindowFixture.h"
#include "tests/ui/x11/XSession.h"
#include "ui/FindBar.h"
#include "ui/Memo.h"

namespace {

class FindThroughX : public WindowTest {
protected:
    static bool Click(const QWidget& widget) {
        const QPoint at = widget.mapToGlobal(widget.rect().center());
        return XDoTool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    }
    static bool Key(const char* key) { return XDoTool({"key", key}); }
    // Waits for the pane's selection to start at `start` with `length` units.
    bool SelectionBecomes(int start, int length) const {
        return QTest::qWaitFor(
            [&] {
                const QTextCursor cursor = form->Memo1->textCursor();
                return cursor.selectionStart() == start && cursor.selectionEnd() == start + length;
            },
            3000);
    }
};

TEST_F(FindThroughX, FindsStepsClosesAndGoesToALine) {
    form->Memo1->setPlainText(QStringLiteral("alpha beta\ngamma beta\ndelta beta\nlast"));
    TFindBar& bar = *form->FindBar1;
    ASSERT_TRUE(Click(*form->Memo1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Memo1->hasFocus(); }));

    ASSERT_TRUE(Key("ctrl+f"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.FindField->hasFocus(); }));
    ASSERT_TRUE(XDoTool({"type", "--delay", "30", "beta"}));
    EXPECT_TRUE(SelectionBecomes(6, 4));
    ASSERT_TRUE(Key("Return"));
    EXPECT_TRUE(SelectionBecomes(17, 4));
    ASSERT_TRUE(Key("F3"));
    EXPECT_TRUE(SelectionBecomes(28, 4));
    ASSERT_TRUE(Key("F3"));
    EXPECT_TRUE(SelectionBecomes(6, 4));
    EXPECT_EQ(bar.Message->text(), QStringLiteral("末尾まで検索しました。先頭から続けます"));
    ASSERT_TRUE(Key("shift+F3"));
    EXPECT_TRUE(SelectionBecomes(28, 4));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Memo1->hasFocus(); }));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(form->CaretPlace1->text(), QStringLiteral("3 行 11 桁"));

    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.LineField->hasFocus(); }));
    ASSERT_TRUE(XDoTool({"type", "--delay", "30", "2"}));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Memo1->hasFocus(); }));
    EXPECT_TRUE(SelectionBecomes(11, 0));
    EXPECT_EQ(form->CaretPlace1->text(), QStringLiteral("2 行 1 桁"));
}

// The same keys in the big pane of a big text: found once the typing
// pauses, Enter and F3 step on, Esc gives the focus back, Ctrl+G goes.
TEST_F(FindThroughX, FindsAndGoesToALineInTheBigPane) {
    std::string bytes;
    for (int i = 0; i < 50000; ++i) bytes += i % 20000 == 7 ? "12:00 name\tthe needle\r\n" : "12:00 name\twords\r\n";
    form->Memo2->ShowKept(std::make_shared<const TTextLines>(
        TTextLines::Of(std::make_shared<const std::string>(bytes), TEncoding::Cp932)));
    TBigPane& big = *form->Memo2->BigPane();
    TFindBar& bar = *form->FindBar1;
    ASSERT_TRUE(Click(*big.viewport()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return big.hasFocus(); }));
    ASSERT_TRUE(Key("ctrl+Home"));  // the click put the caret where it landed
    ASSERT_TRUE(QTest::qWaitFor([&] { return big.Model().Caret() == TTextPlace{}; }));
    const auto selectedAt = [&](std::size_t line) {
        return QTest::qWaitFor(
            [&] {
                return big.Model().SelectionStart() == TTextPlace{line, 15} && big.SelectedText() == "needle";
            },
            3000);
    };

    ASSERT_TRUE(Key("ctrl+f"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.FindField->hasFocus(); }));
    ASSERT_TRUE(XDoTool({"type", "--delay", "30", "needle"}));
    EXPECT_TRUE(selectedAt(7));
    ASSERT_TRUE(Key("Return"));
    EXPECT_TRUE(selectedAt(20007));
    ASSERT_TRUE(Key("F3"));
    EXPECT_TRUE(selectedAt(40007));
    ASSERT_TRUE(Key("F3"));
    EXPECT_TRUE(selectedAt(7));
    EXPECT_EQ(bar.Message->text(), QStringLiteral("末尾まで検索しました。先頭から続けます"));
    ASSERT_TRUE(Key("shift+F3"));
    EXPECT_TRUE(selectedAt(40007));
    EXPECT_GT(big.Model().EndLine(), 40007u) << "in view";
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return big.hasFocus(); }));
    EXPECT_EQ(form->CaretPlace2->text(), QStringLiteral("40008 行 22 桁"));

    ASSERT_TRUE(Key("ctrl+g"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.LineField->hasFocus(); }));
    ASSERT_TRUE(XDoTool({"type", "--delay", "30", "123"}));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return big.Model().Caret() == TTextPlace{122, 0}; }));
    EXPECT_EQ(form->CaretPlace2->text(), QStringLiteral("123 行 1 桁"));
}

}  // namespace
