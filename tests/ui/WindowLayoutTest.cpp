// The window as the program shows it: the stored layout applied, then the
// start-up state of FormShow.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/ui/StoredForm.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Picture.h"
#include "ui/WidthField.h"

namespace {

// Tries the casts in turn and gives an empty string for a widget of none of these kinds. A null
// widget fails each qobject_cast as well, so it also comes back as an empty string, not as a
// crash.
QString TextOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* pane = qobject_cast<const QPlainTextEdit*>(widget)) return pane->toPlainText();
    if (auto* box = qobject_cast<const QComboBox*>(widget)) return box->currentText();
    return QString();
}

// The focus chain from the window, as the names of the controls Tab stops at.
QStringList TabOrder(QWidget* window) {
    QStringList order;
    // The focus chain is a ring, so the walk ends on coming round to the window itself.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        // The parent check leaves out inner widgets, such as the combo box's line edit, which are
        // in the chain too. Enabled state is not looked at, so Button2 and Button4 keep places 3
        // and 4 although they start disabled.
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == window) order << w->objectName();
    }
    return order;
}

// The cases, one a control of the file; none when it cannot be read (the
// frame's test says why).
std::vector<TStoredControl> StoredControls() {
    try {
        return StoredForm().controls;
    } catch (const std::exception&) {
        return {};
    }
}

class StoredLayout : public WindowTest, public testing::WithParamInterface<TStoredControl> {};

TEST_P(StoredLayout, ControlHasItsStoredPlaceTextFontAndTabStop) {
    const TStoredControl& c = GetParam();
    auto* live = form->findChild<QWidget*>(QString::fromStdString(c.name));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->geometry(), c.geometry);
    EXPECT_EQ(live->font().family(), c.family);
    if (qobject_cast<QLabel*>(live)) {
        // A label's text may be drawn a little smaller where the stand-in
        // font would not fit the stored size (the drawing tests look at it).
        EXPECT_LE(live->font().pixelSize(), c.pixelSize);
        EXPECT_GE(live->font().pixelSize(), c.pixelSize * 4 / 5);
    } else {
        EXPECT_EQ(live->font().pixelSize(), c.pixelSize);
    }
    EXPECT_EQ(live->font().bold(), c.bold);
    EXPECT_EQ(live->font().italic(), c.italic);
    EXPECT_EQ(TabOrder(form.get()).indexOf(QString::fromStdString(c.name)),
              StoredForm().tabStops.indexOf(QString::fromStdString(c.name)));

    // Design texts are checked in the layout itself: FormShow clears the panes.
    QWidget stored;
    Ui::TForm1 layout;
    layout.setupUi(&stored);
    EXPECT_EQ(TextOf(stored.findChild<QWidget*>(QString::fromStdString(c.name))), c.text);
}

INSTANTIATE_TEST_SUITE_P(Controls, StoredLayout, testing::ValuesIn(StoredControls()), CaseName());

// The icon is drawn at every size a desktop asks for: at each, the face's
// middle is yellow and an eye is red, not a scaled-up blur of one small size.
TEST_F(WindowTest, IconHasEverySizeDrawn) {
    const QIcon icon = form->windowIcon();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        // QIcon may hand back a pixmap smaller than requested, so the size is asserted before
        // pixels are read at positions worked out from `size`.
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // The sample points are given on a 256-pixel grid and scaled down. At size 16 the face is
        // read at (8, 14) and the eye at (5, 9); at 256 they are (128, 230) and (92, 150). The
        // colour limits are loose because edges blend at small sizes.
        const QColor face = image.pixelColor(size / 2, size * 230 / 256);
        EXPECT_GT(face.red(), 200);
        EXPECT_GT(face.green(), 150);
        EXPECT_LT(face.blue(), 100);
        const QColor eye = image.pixelColor(size * 92 / 256, size * 150 / 256);
        EXPECT_GT(eye.red(), 120);
        EXPECT_LT(eye.green(), 80);
        EXPECT_EQ(qAlpha(image.pixel(0, size - 1)), 0) << "corner not transparent";
    }
}

TEST_F(WindowTest, WindowHasItsStoredFrameCaptionAndColours) {
    const TStoredForm& file = StoredForm();
    EXPECT_EQ(form->windowTitle(), file.window.text);
    // Where the window opens is the program's, not the layout's.
    EXPECT_EQ(form->pos(), QPoint(73, 84));
    EXPECT_EQ(form->size(), file.window.geometry.size());
    EXPECT_EQ(form->palette().color(QPalette::Window), file.window.colours.at(QStringLiteral("Window")));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    for (QLabel* label : {form->Label3, form->Label5}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  file.Control(label->objectName().toStdString()).colours.at(QStringLiteral("WindowText")));
    }

    // The picture lies beneath every control, and the labels let it show.
    EXPECT_EQ(form->childAt(1, 1), form->Image1);
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(1000, 606));
    EXPECT_TRUE(form->Image1->hasScaledContents());
    for (QLabel* label : form->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_FALSE(label->autoFillBackground());
    }

    // The layout stores the options unchecked.
    QWidget stored;
    Ui::TForm1 layout;
    layout.setupUi(&stored);
    // Every control the layout makes is read from the file, so each has its
    // case above.
    QStringList made, read;
    for (const QWidget* w : stored.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) made << w->objectName();
    for (const TStoredControl& c : file.controls) read << QString::fromStdString(c.name);
    made.sort();
    read.sort();
    EXPECT_EQ(read, made);
    for (QCheckBox* box : {layout.CheckBox1, layout.CheckBox2, layout.CheckBox3}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->isChecked());
    }
}

TEST_F(WindowTest, StartsWithEmptyPanesCheckedOptionsAndSaveDisabled) {
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(form->Memo2->toPlainText().isEmpty());
    for (QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_TRUE(box->isChecked());
    }
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("12"));
    // Entries count from "01" at index 0, so "12" is index 11 and the twenty entries end at index
    // 19.
    EXPECT_EQ(ShownEntryIndex(*form->ComboBox1), 11);
    EXPECT_EQ(form->ComboBox1->count(), 20);
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->Button4->isEnabled());
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button3->isEnabled());
    EXPECT_TRUE(form->Button6->isEnabled());
}

TEST_F(WindowTest, PanesScrollSidewaysWithTabStopsEveryEightColumns) {
    for (QPlainTextEdit* pane : {form->Memo1, form->Memo2}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        EXPECT_EQ(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(pane->isReadOnly());
        // Tab stops are set in pixels, so the expected distance is worked out from the pane's own
        // font: eight times the advance of a space.
        EXPECT_DOUBLE_EQ(pane->tabStopDistance(), 8 * QFontMetricsF(pane->font()).horizontalAdvance(u' '));
    }
}

TEST_F(WindowTest, WidthFieldSelectsOnlyTheEntryItShows) {
    QComboBox& box = *form->ComboBox1;
    box.setFocus();
    box.lineEdit()->selectAll();
    QTest::keyClicks(&box, QStringLiteral("0"));
    // Matching entries are offered, never written into the field.
    EXPECT_EQ(box.currentText(), QStringLiteral("0"));
    box.lineEdit()->setText(QStringLiteral("07"));
    EXPECT_EQ(ShownEntryIndex(box), 6);
    box.lineEdit()->setText(QStringLiteral("21"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(ShownEntryIndex(box), -1);
    EXPECT_EQ(box.count(), 20) << "typed text must never become an entry";
}

TEST_F(WindowTest, RestoringTheWindowDoesNotRunFormShowAgain) {
    // Each value set here differs from the start-up state (empty panes, checked box, disabled
    // Button2), so a second run of FormShow would show in at least one of the checks below.
    form->Memo1->setPlainText(QStringLiteral("入力"));
    form->Memo2->setPlainText(QStringLiteral("出力"));
    form->CheckBox1->setChecked(false);
    form->Button2->setEnabled(true);

    // Restoring from minimized: the window system's (spontaneous) show event.
    QShowEvent restored;
    // The spontaneous flag has no public setter, hence the QtTest helper. The cast to QObject
    // below is needed because event() is protected in QWidget but public in QObject; the call is
    // virtual and still reaches the form.
    QSpontaneKeyEvent::setSpontaneous(&restored);
    // Delivered directly: sendEvent() would mark it as the program's own.
    static_cast<QObject*>(form.get())->event(&restored);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("入力"));
    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("出力"));
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_TRUE(form->Button2->isEnabled());

    // The program showing the window again does run it.
    form->hide();
    // The hide() before it matters: show() on a window that is already visible sends no show
    // event, and FormShow would have nothing to react to.
    form->show();
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_FALSE(form->Button2->isEnabled());
}

TEST(Picture, DamagedOrMissingPictureIsAnErrorNotACrash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The write below passes its length, 19, because the data holds zero bytes, at which a
    // QByteArray built without a length would stop. The count takes in the literal's closing zero.
    QFile file(dir.filePath(QStringLiteral("damaged.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A JPEG start-of-image marker followed by noise.
    file.write(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00garbage", 19));
    // Closing flushes the buffered bytes, so the loader, which opens the file by name, finds them
    // on disk.
    file.close();
    // A file that opens but does not decode and a file that is not there must both end in
    // std::runtime_error or a type derived from it, so a caller needs only one handler.
    EXPECT_THROW(LoadJpegPicture(file.fileName()), std::runtime_error);
    EXPECT_THROW(LoadJpegPicture(dir.filePath(QStringLiteral("missing.jpg"))), std::runtime_error);
}

}  // namespace
