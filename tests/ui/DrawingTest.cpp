// What the window draws, read from its pixels (QWidget::grab) rather than
// from the properties the code set. CTest runs this suite twice: at device
// pixel ratio 1 and with QT_SCALE_FACTOR=2, where the same layout must be
// drawn at twice the size with nothing cut.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/StoredForm.h"
#include "tests/ui/WindowFixture.h"

namespace {

const QRgb kOptionColour = qRgb(182, 223, 225);  // 0xE1DFB6, blue-green-red order

// A colour the layout stores for a control.
QRgb StoredColour(const std::string& control, const char* role) {
    return StoredForm().Control(control).colours.at(QString::fromUtf8(role)).rgb();
}

// A grab as a plain 32-bit image, with the ratio it was drawn at.
QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A rectangle of the layout (logical pixels) in the pixels of an image.
QRect InPixels(const QRect& logical, const QImage& image) {
    const qreal ratio = image.devicePixelRatio();
    return QRect(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                 QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

QRgb MostCommonColour(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

std::string Rgb(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " + std::to_string(qBlue(c)) + ")";
}

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

using Drawing = WindowTest;

TEST_F(Drawing, WindowIsDrawnAtTheScreensPixelRatio) {
    // Set by the second CTest run; the first runs at 1.
    const qreal expected =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    const QImage window = Grab(*form);
    EXPECT_DOUBLE_EQ(window.devicePixelRatio(), expected);
    EXPECT_EQ(window.size(), StoredForm().window.geometry.size() * expected);
}

TEST_F(Drawing, OptionBoxesAreFilledWithTheStartUpColourEdgeToEdge) {
    const QImage window = Grab(*form);
    for (QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QRect area = InPixels(box->geometry(), window);
        EXPECT_EQ(Rgb(MostCommonColour(window, area)), Rgb(kOptionColour));
        // Filled to its stored edges and no further.
        EXPECT_EQ(Rgb(window.pixel(area.bottomRight()) | 0xFF000000u), Rgb(kOptionColour));
        EXPECT_EQ(Rgb(window.pixel(area.topRight()) | 0xFF000000u), Rgb(kOptionColour));
        EXPECT_NE(Rgb(window.pixel(area.right() + 2, area.center().y()) | 0xFF000000u), Rgb(kOptionColour));
        EXPECT_NE(Rgb(window.pixel(area.left(), area.bottom() + 2) | 0xFF000000u), Rgb(kOptionColour));
    }
}

TEST(StoredLayoutDrawing, OptionBoxesAreSkyBlueUntilTheWindowIsShown) {
    QWidget stored;
    Ui::TForm1 layout;
    layout.setupUi(&stored);
    for (QCheckBox* box : {layout.CheckBox1, layout.CheckBox2, layout.CheckBox3}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QImage image = Grab(*box);
        EXPECT_EQ(Rgb(MostCommonColour(image, image.rect())),
                  Rgb(StoredColour(box->objectName().toStdString(), "Button")));
    }
}

TEST_F(Drawing, PictureShowsUnderTheTitleAndAroundItsLetters) {
    const QImage window = Grab(*form);
    form->Label3->hide();
    const QImage bare = Grab(*form);
    form->Label3->show();
    const QRect title = InPixels(form->Label3->geometry(), window);

    // Beneath the title lies the stretched picture, pixel for pixel.
    const QImage picture =
        form->Image1->pixmap()
            .toImage()
            .scaled(InPixels(form->Image1->rect(), window).size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    const QRgb titleColour = StoredColour("Label3", "WindowText");  // lime
    int unlike = 0;
    int lime = 0;
    int letters = 0;
    for (int y = title.top(); y <= title.bottom(); ++y) {
        for (int x = title.left(); x <= title.right(); ++x) {
            if (ChannelDistance(bare.pixel(x, y), picture.pixel(x, y)) > 3) ++unlike;
            if (window.pixel(x, y) == bare.pixel(x, y)) continue;
            ++letters;
            if ((window.pixel(x, y) | 0xFF000000u) == titleColour) ++lime;
        }
    }
    EXPECT_EQ(unlike, 0);
    // The letters are lime; between them the picture shows through.
    EXPECT_GT(lime, letters / 3);
    EXPECT_LT(letters, title.width() * title.height() / 2);
}

// The ink of a label's text as the label would draw it with nothing
// clipped: where it would reach beyond the label, the label cuts it off.
QRect UnclippedInk(const QLabel& label, qreal ratio) {
    const int margin = label.height() * 2;
    const QSize canvasSize = label.size() + QSize(2 * margin, 2 * margin);
    QImage canvas((QSizeF(canvasSize) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(label.font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(margin, margin), label.size()),
                         static_cast<int>(label.alignment()) | Qt::TextDontClip, label.text());
    }
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            // A quarter of a pixel's cover or more: what the eye sees as ink.
            if (qAlpha(canvas.pixel(x, y)) >= 64) ink |= QRect(x, y, 1, 1);
    return ink.translated(-qRound(margin * ratio), -qRound(margin * ratio));
}

TEST_F(Drawing, EveryLabelDrawsAllOfItsTextInsideItsPlace) {
    const QImage window = Grab(*form);
    const qreal ratio = window.devicePixelRatio();
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;  // the picture
        SCOPED_TRACE(label->objectName().toStdString());
        label->hide();
        const QImage bare = Grab(*form);
        label->show();
        const QRect place = InPixels(label->geometry(), window);

        // What the window shows of the text: where it differs without it.
        QRect drawn;
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x)
                if (ChannelDistance(window.pixel(x, y), bare.pixel(x, y)) >= 48) drawn |= QRect(x, y, 1, 1);
        ASSERT_FALSE(drawn.isEmpty()) << "no text drawn";
        EXPECT_TRUE(place.contains(drawn)) << Text(drawn) << " outside " << Text(place);

        // The whole text fits: drawn unclipped it stays inside the label...
        const QRect whole = UnclippedInk(*label, ratio).translated(place.topLeft());
        EXPECT_TRUE(place.contains(whole)) << "text " << Text(whole) << " cut by " << Text(place);
        // ...and that is the text the window shows (a pixel of antialiasing apart).
        const int slack = static_cast<int>(std::ceil(ratio));
        EXPECT_TRUE(whole.adjusted(-slack, -slack, slack, slack).contains(drawn))
            << Text(drawn) << " vs " << Text(whole);
        EXPECT_TRUE(drawn.adjusted(-slack, -slack, slack, slack).contains(whole))
            << Text(drawn) << " vs " << Text(whole);
    }
}

// The tops of the rows of ink in a strip of an image.
std::vector<int> InkRowTops(const QImage& image, const QRect& strip) {
    std::vector<int> tops;
    bool before = false;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        bool ink = false;
        for (int x = strip.left(); x <= strip.right() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !before) tops.push_back(y);
        before = ink;
    }
    return tops;
}

bool HasInk(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

TEST_F(Drawing, PaneLinesStandEvenlyWhateverFontTheirCharactersComeFrom) {
    // Every line starts with the same square, drawn by the pane's own font;
    // the rest mixes ASCII, kana, kanji and U+2211, which comes from a
    // fallback font with a taller line.
    // Columns 2 and 3 hold either one U+2211 or two spaces.
    const QStringList lines{
        QStringLiteral("■  Taro  hello"),
        QStringLiteral("■  かなカナ"),
        QStringLiteral("■∑名前 sum"),
        QStringLiteral("■  plain ASCII"),
        QStringLiteral("■∑∑∑"),
        QStringLiteral("■  漢字とかな"),
        QStringLiteral("■∑"),
        QStringLiteral("■  end"),
    };
    for (QPlainTextEdit* pane : {form->Memo1, form->Memo2}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        pane->setPlainText(lines.join(u'\n'));
        const QImage window = Grab(*form);
        const QRect view(pane->viewport()->mapTo(form.get(), QPoint(0, 0)), pane->viewport()->size());
        const QFontMetricsF metrics(pane->font());
        const int column = qRound(metrics.horizontalAdvance(u' '));
        const int margin = qRound(pane->document()->documentMargin());
        // The square's column, then the column where a U+2211 sits.
        const QRect squares = InPixels(QRect(view.left() + margin, view.top(), 2 * column - 1, view.height()), window);
        const QRect sums =
            InPixels(QRect(view.left() + margin + 2 * column + 1, view.top(), 2 * column - 2, view.height()), window);

        const std::vector<int> tops = InkRowTops(window, squares);
        ASSERT_EQ(tops.size(), static_cast<size_t>(lines.size()));
        const int pitch = tops[1] - tops[0];
        for (size_t i = 1; i < tops.size(); ++i) {
            SCOPED_TRACE(lines[static_cast<qsizetype>(i)].toStdString());
            EXPECT_EQ(tops[i] - tops[i - 1], pitch);
        }
        // A line of the pane's own font, no taller.
        EXPECT_EQ(pitch, qRound(std::ceil(metrics.height()) * window.devicePixelRatio()));
        // The fallback glyphs are still drawn, each on its own line.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].toStdString());
            const QRect cell(sums.left(), tops[static_cast<size_t>(i)], sums.width(), pitch - 1);
            EXPECT_EQ(HasInk(window, cell), lines[i][1] == QChar(0x2211));
        }
    }
}

}  // namespace
