// Find and go to line typed through a real X server, as a person types them:
// Ctrl+F, the word, Enter, F3, Shift+F3 and Esc, then Ctrl+G, a number and
// Enter, arriving by the platform's own key path (shortcuts included), not
// QTest's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "FindBar.h"
#include "Memo.h"
#include "WindowFixture.h"
#include "XSession.h"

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

}  // namespace
