// How the window answers the keyboard and the mouse wheel, through real key
// and wheel events delivered to the window as the window system delivers them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPointingDevice>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <ostream>
#include <string>

#include "CaseName.h"
#include "Sjis.h"
#include "WindowFixture.h"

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

}  // namespace
