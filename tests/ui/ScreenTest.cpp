// The window on a 1920x1080 screen at 100 %, 150 % and 200 % (run once per
// QT_SCALE_FACTOR): it opens whole on the screen, and when it grows the panes
// take the room. Read from the window's pixels.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QScreen>

#include "tests/ui/StoredForm.h"
#include "tests/ui/WindowFixture.h"

namespace {

// The stored client size of the window, and a control's stored place.
QSize Stored() { return StoredForm().window.geometry.size(); }
QRect Stored(const char* control) { return StoredForm().Control(control).geometry; }

QImage Grab(QWidget& widget) { return widget.grab().toImage(); }

// Where the window's picture shows the drawing of `widget`: the window's
// pixels differ there once the widget is hidden.
bool DrawnInWindow(QWidget& window, QWidget& widget) {
    const QImage with = Grab(window);
    widget.hide();
    const QImage without = Grab(window);
    widget.show();
    return with != without;
}

// The share of a pane's pixels on a row near its bottom that are its white
// base (the text area), read from the window.
bool PaneReachesDown(QWidget& window, QWidget& pane) {
    const QImage image = Grab(window);
    const qreal ratio = image.devicePixelRatio();
    const QRect r = pane.geometry();
    const int y = qRound((r.bottom() - 30) * ratio);
    int white = 0;
    int all = 0;
    for (int x = qRound((r.left() + 10) * ratio); x < qRound((r.right() - 30) * ratio); ++x, ++all)
        if (QColor(image.pixel(x, y)).lightness() > 245) ++white;
    return all > 0 && white * 10 >= all * 9;
}

TEST_F(WindowTest, OpensWholeOnTheScreenWithEveryControlDrawn) {
    const QRect available = form->screen()->availableGeometry();
    const qreal scale = form->devicePixelRatioF();
    SCOPED_TRACE("scale " + std::to_string(scale));
    EXPECT_TRUE(available.contains(form->frameGeometry()))
        << "window " << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    if (Stored().width() + 8 <= available.width() && Stored().height() + 38 <= available.height()) {
        // Room enough: the stored size and place.
        EXPECT_EQ(form->size(), Stored());
        EXPECT_EQ(form->pos(), QPoint(73, 84));
    }
    for (QWidget* control : {static_cast<QWidget*>(form->CheckBox3), static_cast<QWidget*>(form->Label5),
                             static_cast<QWidget*>(form->Button4), static_cast<QWidget*>(form->Memo2)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(form->rect().contains(control->geometry()));
        EXPECT_TRUE(DrawnInWindow(*form, *control));
    }
    // The panes gave the room, not the options: the options keep their
    // size and the rows below the panes keep their spacing.
    EXPECT_EQ(form->CheckBox3->size(), Stored("CheckBox3").size());
    EXPECT_EQ(form->CheckBox3->y() - form->Memo1->geometry().bottom(),
              Stored("CheckBox3").y() - Stored("Memo1").bottom());
}

TEST_F(WindowTest, GrownWindowGivesTheRoomToThePanes) {
    const QRect available = form->screen()->availableGeometry();
    const QSize grown = (available.size() - QSize(8, 38)).expandedTo(Stored());
    const QRect left = form->Memo1->geometry();
    const QRect right = form->Memo2->geometry();
    const QPoint optionsFromPane = form->CheckBox3->pos() - left.bottomLeft();
    form->resize(grown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() == grown; }));
    const int dx = grown.width() - Stored().width();
    const int dy = grown.height() - Stored().height();
    if (dx > 0) {
        EXPECT_GT(form->Memo1->width(), left.width());
        EXPECT_GT(form->Memo2->width(), right.width());
    }
    if (dy > 0) {
        EXPECT_EQ(form->Memo1->height(), left.height() + dy);
    }
    EXPECT_TRUE(PaneReachesDown(*form, *form->Memo1));
    EXPECT_TRUE(PaneReachesDown(*form, *form->Memo2));
    EXPECT_EQ(form->CheckBox3->pos() - form->Memo1->geometry().bottomLeft(), optionsFromPane);
    EXPECT_TRUE(DrawnInWindow(*form, *form->CheckBox3));
    // The picture still fills the window: its bottom-right corner is not the
    // bare silver of the window.
    const QImage image = Grab(*form);
    EXPECT_NE(QColor(image.pixel(image.width() - 3, image.height() - 3)),
              StoredForm().window.colours.at(QStringLiteral("Window")));

    // Back at the stored size: the stored layout exactly.
    form->resize(Stored());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() == Stored(); }));
    for (const char* control : {"Memo1", "Memo2", "CheckBox3", "Image1"}) {
        SCOPED_TRACE(control);
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromUtf8(control))->geometry(), Stored(control));
    }
}

}  // namespace
