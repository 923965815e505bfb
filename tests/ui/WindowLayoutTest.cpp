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

#include "tests/support/CaseName.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Picture.h"
#include "ui/WidthField.h"

namespace {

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
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == window) order << w->objectName();
    }
    return order;
}

struct ControlCase {
    std::string name;
    friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }
    QRect geometry;
    const char* text;  // the stored (design) text
    int tab;           // place in the tab order, -1 when Tab never stops there
    QString family;    // font family as stored
    int pixelSize;
    bool bold;
    bool italic;
};

const QString P = QStringLiteral("ＭＳ Ｐゴシック");
const QString Fixed = QStringLiteral("ＭＳ ゴシック");
const QString Heading = QStringLiteral("HGPｺﾞｼｯｸE");

class StoredLayout : public WindowTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(StoredLayout, ControlHasItsStoredPlaceTextFontAndTabStop) {
    const ControlCase& c = GetParam();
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
    EXPECT_EQ(TabOrder(form.get()).indexOf(QString::fromStdString(c.name)), c.tab);

    // Design texts are checked in the layout itself: FormShow clears the panes.
    QWidget stored;
    Ui::TForm1 layout;
    layout.setupUi(&stored);
    EXPECT_EQ(TextOf(stored.findChild<QWidget*>(QString::fromStdString(c.name))), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, StoredLayout,
    testing::Values(
        ControlCase{"Image1", {0, 0, 937, 584}, "", -1, P, 12, false, false},
        ControlCase{"Label1", {112, 55, 205, 12}, "左のボタンを押してファイルを選択するか", -1, P, 12, false, false},
        ControlCase{"Label2", {112, 72, 148, 12}, "ログを直接貼り付けてください", -1, P, 12, false, false},
        ControlCase{"Label3", {283, 9, 231, 24}, "Mirelo Log Editor   ", -1, Heading, 24, true, true},
        ControlCase{"Label8", {490, 424, 132, 12}, "コピペで貼り付けする場合", -1, P, 12, false, false},
        ControlCase{"Label9", {711, 424, 182, 12}, "ボタンを押した後Ｃｔｒｌ＋ｃしてください", -1, P, 12, false, false},
        ControlCase{"Bevel1", {26, 449, 334, 108}, "", -1, P, 12, false, false},
        ControlCase{"Label4", {220, 504, 57, 12}, "文字にする", -1, P, 12, false, false},
        ControlCase{"Label5", {810, 495, 64, 15}, "Tovaru特製", -1, P, 15, true, true},
        ControlCase{"Label6",
                    {38, 455, 291, 12},
                    "変換条件（条件を変えたときは変換ボタンを押して再変換）",
                    -1,
                    P,
                    12,
                    false,
                    false},
        ControlCase{"Memo1", {30, 90, 329, 320}, "Memo1", 1, Fixed, 12, false, false},
        ControlCase{"Memo2", {380, 89, 514, 319}, "Memo2", 2, Fixed, 12, false, false},
        ControlCase{"Button1", {28, 53, 75, 25}, "読み込み", 0, P, 12, false, false},
        ControlCase{"Button2", {496, 51, 90, 25}, "ファイルに保存", 3, P, 12, false, false},
        ControlCase{"Button4", {631, 419, 75, 25}, "全て選択する", 4, P, 12, false, false},
        ControlCase{"Button3", {339, 50, 90, 30}, "→変換→", 5, P, 19, true, false},
        ControlCase{"CheckBox1", {46, 473, 97, 17}, "時間を削除する", 6, P, 12, false, false},
        ControlCase{"CheckBox2", {46, 501, 122, 17}, "長い名前を短くする", 7, P, 12, false, false},
        ControlCase{"ComboBox1", {173, 500, 42, 20}, "12", 8, P, 12, false, false},
        ControlCase{"CheckBox3", {46, 529, 171, 17}, "区切り文字をＴＡＢにする", 9, P, 12, false, false},
        ControlCase{"Button6", {28, 416, 75, 25}, "変換前クリア", 10, P, 12, false, false}),
    CaseName());

// The icon is drawn at every size a desktop asks for: at each, the face's
// middle is yellow and an eye is red, not a scaled-up blur of one small size.
TEST_F(WindowTest, IconHasEverySizeDrawn) {
    const QIcon icon = form->windowIcon();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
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
    EXPECT_EQ(form->windowTitle(), QStringLiteral("変換画面"));
    EXPECT_EQ(form->pos(), QPoint(73, 84));
    EXPECT_EQ(form->size(), QSize(937, 580));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->Label3->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(form->Label5->palette().color(QPalette::WindowText), QColor(255, 0, 0));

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
    form->Memo1->setPlainText(QStringLiteral("入力"));
    form->Memo2->setPlainText(QStringLiteral("出力"));
    form->CheckBox1->setChecked(false);
    form->Button2->setEnabled(true);

    // Restoring from minimized: the window system's (spontaneous) show event.
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    // Delivered directly: sendEvent() would mark it as the program's own.
    static_cast<QObject*>(form.get())->event(&restored);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("入力"));
    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("出力"));
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_TRUE(form->Button2->isEnabled());

    // The program showing the window again does run it.
    form->hide();
    form->show();
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_FALSE(form->Button2->isEnabled());
}

TEST(Picture, DamagedOrMissingPictureIsAnErrorNotACrash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("damaged.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A JPEG start-of-image marker followed by noise.
    file.write(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00garbage", 19));
    file.close();
    EXPECT_THROW(LoadJpegPicture(file.fileName()), std::runtime_error);
    EXPECT_THROW(LoadJpegPicture(dir.filePath(QStringLiteral("missing.jpg"))), std::runtime_error);
}

}  // namespace
