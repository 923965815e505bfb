// How the window answers the keyboard and the mouse wheel, through real key
// and wheel events delivered to the window as the window system delivers them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QFile>
#include <QPointingDevice>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"

namespace {

struct KeyCase {
    std::string name;
    Qt::Key key;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class EnterKey : public WindowTest, public testing::WithParamInterface<KeyCase> {
protected:
    void Press() { QTest::keyClick(form->windowHandle(), GetParam().key); }
};

TEST_P(EnterKey, PressesTheFocusedButton) {
    form->Memo1->setPlainText(QStringLiteral("入力"));
    form->Button6->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Button6->hasFocus(); }));
    Press();
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty()) << "Clear was not pressed";
}

TEST_P(EnterKey, AfterLoadConvertsTheLoadedLog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n")));
    file.close();
    form->OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(path); });

    Click(form->Button1);
    // Load leaves the focus on Convert, where the person presses Enter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Button3->hasFocus(); }));
    Press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Memo2->toPlainText().isEmpty(); }));
    // The start-up options: the name padded to 12 bytes, then a TAB.
    EXPECT_TRUE(form->Memo2->toPlainText().startsWith(QStringLiteral("太郎        \t こんにちは")))
        << form->Memo2->toPlainText().toStdString();
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterKey,
                         testing::Values(KeyCase{"Return", Qt::Key_Return}, KeyCase{"Enter", Qt::Key_Enter}),
                         CaseName());

enum class TCommand { Load, Save, Convert };

struct CommandKeyCase {
    std::string name;
    friend void PrintTo(const CommandKeyCase& c, std::ostream* os) { *os << c.name; }
    Qt::Key key;
    TCommand command;
};

class CommandKeys : public FileWindowTest, public testing::WithParamInterface<CommandKeyCase> {};

TEST_P(CommandKeys, RunTheirCommandWithTheFocusInTheInputPane) {
    const CommandKeyCase& c = GetParam();
    const std::string log = Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n");
    WriteFile(Path("log.txt"), log);
    form->Memo1->setPlainText(QStringLiteral("太郎の発言:(12:34:56)\n はい\n"));
    const QString input = form->Memo1->toPlainText();
    if (c.command == TCommand::Save) Click(form->Button3);
    form->Memo1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Memo1->hasFocus(); }));
    next = Path(c.command == TCommand::Load ? "log.txt" : "out.txt");
    QTest::keyClick(form->windowHandle(), c.key, Qt::ControlModifier);
    EXPECT_TRUE(errors.empty());
    switch (c.command) {
    case TCommand::Load:
        EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("太郎の発言:(12:34:56)\n こんにちは\n"));
        break;
    case TCommand::Save:
        EXPECT_EQ(ReadFile(Path("out.txt")), Sjis("太郎        \t はい\r\n"));
        break;
    case TCommand::Convert:
        EXPECT_EQ(form->Memo1->toPlainText(), input) << "the key went into the pane";
        EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("太郎        \t はい\n"));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, CommandKeys,
                         testing::Values(CommandKeyCase{"CtrlO", Qt::Key_O, TCommand::Load},
                                         CommandKeyCase{"CtrlS", Qt::Key_S, TCommand::Save},
                                         CommandKeyCase{"CtrlReturn", Qt::Key_Return, TCommand::Convert},
                                         CommandKeyCase{"CtrlEnter", Qt::Key_Enter, TCommand::Convert}),
                         CaseName());

TEST_F(FileWindowTest, CtrlSWithNothingToSaveAsksNothing) {
    bool asked = false;
    form->OpenDialog1.SetChooser([&](const QString&) {
        asked = true;
        return std::optional<QString>();
    });
    QTest::keyClick(form->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(asked);
}

TEST_F(WindowTest, ClearedInputComesBackWithCtrlZ) {
    form->Memo1->setPlainText(QStringLiteral("貼り付けたログ"));
    Click(form->Button6);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    QTest::keyClick(form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("貼り付けたログ"));
}

TEST_F(WindowTest, FocusedButtonShowsAMark) {
    for (QPushButton* button : {form->Button1, form->Button3, form->Button6}) {
        SCOPED_TRACE(button->objectName().toStdString());
        form->Memo1->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Memo1->hasFocus(); }));
        const QImage plain = form->grab(button->geometry()).toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
        const QImage focused = form->grab(button->geometry()).toImage();
        // A mark that stands out: pixels much darker or lighter than before,
        // as many as a dotted line around the button. A faint change of
        // the outline's colour does not count.
        int marked = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (std::abs(qGray(plain.pixel(x, y)) - qGray(focused.pixel(x, y))) >= 96) ++marked;
        EXPECT_GE(marked, (button->width() + button->height()) * 3 / 4) << "no visible focus mark";
    }
}

// A notch of the wheel turned towards the person, over a point of the
// window, delivered to the window as the window system delivers it: the
// window finds the widget under the point and the event travels up from
// there until a widget takes it (which Qt does only for the window system's
// own, spontaneous, wheel events).
void TurnWheelDown(QWidget& window, QPoint at) {
    const QPoint global = window.mapToGlobal(at);
    QWheelEvent wheel(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false,
                      Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Delivered directly: sendEvent() would mark it as the program's own.
    QCoreApplication::instance()->notify(window.windowHandle(), &wheel);
}

TEST_F(WindowTest, WheelOverTheWidthBoxChangesItOnlyOnceItHasTheFocus) {
    QComboBox& box = *form->ComboBox1;
    const QPoint overBox = box.geometry().center();
    ASSERT_EQ(form->childAt(overBox)->window(), form.get());

    form->Memo1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Memo1->hasFocus(); }));
    TurnWheelDown(*form, overBox);
    EXPECT_EQ(box.currentText(), QStringLiteral("12"));
    EXPECT_FALSE(box.hasFocus()) << "the wheel must not take the focus";
    EXPECT_TRUE(form->Memo1->hasFocus());

    box.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.hasFocus(); }));
    TurnWheelDown(*form, overBox);
    EXPECT_EQ(box.currentText(), QStringLiteral("13"));
}

// A width typed into the box is the width that converts: the list's
// entries ("10", "01") are offered, never put in place of what was typed.
struct TypedWidthCase {
    std::string name;
    friend void PrintTo(const TypedWidthCase& c, std::ostream* os) { *os << c.name; }
    const char* typed;
    QString output;  // empty: refused
};

class TypedWidth : public WindowTest, public testing::WithParamInterface<TypedWidthCase> {};

TEST_P(TypedWidth, ConvertsWithTheWidthAsTyped) {
    QComboBox& box = *form->ComboBox1;
    form->Memo1->setPlainText(QStringLiteral("abc の発言:(12:34:56)\n はい\n"));
    box.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.hasFocus(); }));
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), QString::fromUtf8(GetParam().typed));
    QTest::keyClick(form->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(box.currentText(), QString::fromUtf8(GetParam().typed));
    if (GetParam().output.isEmpty()) {
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_TRUE(form->Memo2->toPlainText().isEmpty());
    } else {
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(form->Memo2->toPlainText(), GetParam().output);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, TypedWidth,
                         testing::Values(TypedWidthCase{"One", "1", QStringLiteral("a\t はい\n")},
                                         TypedWidthCase{"Two", "2", QStringLiteral("ab\t はい\n")},
                                         TypedWidthCase{"LeadingZero", "05", QStringLiteral("abc  \t はい\n")},
                                         TypedWidthCase{"Twenty", "20",
                                                        QStringLiteral("abc                 \t はい\n")},
                                         TypedWidthCase{"ZeroIsRefused", "0", QString()}),
                         CaseName());

}  // namespace
