// The big pane's scroll bars through a real X server: xdotool clicks the
// arrows and the track and drags the thumb, as a person does, and the view
// moves by a line, a page and to where the thumb was dropped; the thumb on
// the screen stands where the view is and is as long as the view's share of
// the text. In the input pane after Load and in the output pane after
// Convert: the text pane each big pane covers must not take the clicks.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/Sjis.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"
#include "tests/ui/x11/XSession.h"
#include "ui/Memo.h"

namespace {

// What the screen shows of a widget.
QImage OnScreen(const QWidget& widget) {
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QStyleOptionSlider OptionOf(const QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    if (bar.orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    return option;
}

// A part of a bar (arrow, track, thumb) in the bar's coordinates, as its
// style lays it out.
QRect PartOf(const QScrollBar& bar, QStyle::SubControl part) {
    const QStyleOptionSlider option = OptionOf(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

// Along a bar's middle line, across its groove: where the screen shows
// something other than the bare groove (the thumb), as [first, last] pixel
// offsets from the groove's start; {-1, -1} when nothing is drawn there.
std::pair<int, int> ThumbOnScreen(const QScrollBar& bar) {
    const QImage shot = OnScreen(bar);
    const QRect groove = PartOf(bar, QStyle::SC_ScrollBarGroove);
    const bool vertical = bar.orientation() == Qt::Vertical;
    const int length = vertical ? groove.height() : groove.width();
    const auto pixel = [&](int i) {
        return vertical ? shot.pixel(groove.center().x(), groove.top() + i)
                        : shot.pixel(groove.left() + i, groove.center().y());
    };
    // The bare groove's colour: in the middle of the longer stretch of track
    // beside the thumb.
    const QRect before = PartOf(bar, QStyle::SC_ScrollBarSubPage);
    const QRect after = PartOf(bar, QStyle::SC_ScrollBarAddPage);
    const auto span = [&](const QRect& r) { return vertical ? r.height() : r.width(); };
    const QRect track = span(before) > span(after) ? before : after;
    const QRgb grooveColour = shot.pixel(vertical ? groove.center().x() : track.center().x(),
                                         vertical ? track.center().y() : groove.center().y());
    int first = -1, last = -1;
    for (int i = 2; i < length - 2; ++i)
        if (pixel(i) != grooveColour) {
            if (first < 0) first = i;
            last = i;
        }
    return {first, last};
}

void Expect(bool met, const char* what) { EXPECT_TRUE(met) << what; }

class BigPaneBars : public FileWindowTest {
protected:
    // Moves the pointer there and clicks, as a person does.
    static void ClickOn(const QScrollBar& bar, QPoint at) {
        const QPoint global = bar.mapToGlobal(at);
        ASSERT_TRUE(XDoTool({"mousemove", std::to_string(global.x()), std::to_string(global.y()), "click", "1"}));
    }
    static void Drag(const QScrollBar& bar, QPoint from, QPoint to) {
        const QPoint a = bar.mapToGlobal(from);
        const QPoint b = bar.mapToGlobal(to);
        const QPoint half = (a + b) / 2;
        ASSERT_TRUE(
            XDoTool({"mousemove", std::to_string(a.x()), std::to_string(a.y()), "mousedown", "1", "sleep", "0.1",
                     "mousemove", std::to_string(half.x()), std::to_string(half.y()), "sleep", "0.1", "mousemove",
                     std::to_string(b.x()), std::to_string(b.y()), "sleep", "0.1", "mouseup", "1"}));
    }
    // Until the window has taken what X sent, and drawn it.
    static bool Until(const std::function<bool()>& met) {
        const bool ok = QTest::qWaitFor(met, 5000);
        QTest::qWait(150);
        return ok;
    }

    // The thumb on the screen stands where the view is: its place along the
    // groove is the view's share of the way from the top (or left) to the
    // last place the view can reach, and its length the view's share of the
    // text, no less than the style's shortest thumb.
    static void ExpectThumbShowsView(const QScrollBar& bar, std::size_t position, std::size_t last, std::size_t shown) {
        const auto [first, end] = ThumbOnScreen(bar);
        ASSERT_GE(first, 0) << "no thumb drawn";
        const QRect groove = PartOf(bar, QStyle::SC_ScrollBarGroove);
        const int length = bar.orientation() == Qt::Vertical ? groove.height() : groove.width();
        const int thumb = end - first + 1;
        const int minimum = bar.style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, &bar);
        const double share = static_cast<double>(shown) / static_cast<double>(last + shown);
        EXPECT_NEAR(thumb, std::max<double>(minimum, share * length), 4) << "the thumb's length";
        const double along = last == 0 ? 0 : static_cast<double>(position) / static_cast<double>(last);
        EXPECT_NEAR(first, along * (length - thumb), 4) << "the thumb's place, " << position << " of " << last;
    }

    // The screen shows the big pane's own lines, not the text pane under it.
    static void ExpectScreenShowsPane(TBigPane& pane) {
        const QImage screen = OnScreen(*pane.viewport());
        const QImage own = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(screen.size(), own.size());
        int same = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) same += screen.pixel(x, y) == own.pixel(x, y);
        EXPECT_GT(same, own.width() * own.height() * 99 / 100) << "the screen shows something else";
    }

    // Arrow, track and thumb of both bars, and Ctrl+End, in one big pane.
    void ScrollByMouse(TBigPane& pane) {
        const TBigPaneModel& model = pane.Model();
        QScrollBar& down = *pane.verticalScrollBar();
        QScrollBar& across = *pane.horizontalScrollBar();
        ASSERT_GT(model.LastTopLine(), 100000u);
        ASSERT_GT(model.LastFirstColumn(), 50u) << "the log's lines must be wider than the pane";
        ExpectScreenShowsPane(pane);
        {
            SCOPED_TRACE("vertical");
            ExpectThumbShowsView(down, 0, model.LastTopLine(), model.Rows());
            ClickOn(down, PartOf(down, QStyle::SC_ScrollBarAddLine).center());
            Expect(Until([&] { return model.FirstLine() == 1; }), "the down arrow steps one line");
            ClickOn(down, PartOf(down, QStyle::SC_ScrollBarAddPage).center());
            Expect(Until([&] { return model.FirstLine() == 1 + model.Rows(); }), "the track steps a page");
            ClickOn(down, PartOf(down, QStyle::SC_ScrollBarSubLine).center());
            Expect(Until([&] { return model.FirstLine() == model.Rows(); }), "the up arrow steps back a line");
            ExpectThumbShowsView(down, model.FirstLine(), model.LastTopLine(), model.Rows());
            ExpectScreenShowsPane(pane);

            const QRect groove = PartOf(down, QStyle::SC_ScrollBarGroove);
            const QRect thumb = PartOf(down, QStyle::SC_ScrollBarSlider);
            const QPoint target(thumb.center().x(), groove.top() + groove.height() / 2);
            Drag(down, thumb.center(), target);
            Expect(Until([&] { return model.FirstLine() > model.LastTopLine() / 3; }), "the thumb dragged down");
            const double dropped = static_cast<double>(target.y() - groove.top() - thumb.height() / 2) /
                                   (groove.height() - thumb.height());
            EXPECT_NEAR(static_cast<double>(model.FirstLine()) / static_cast<double>(model.LastTopLine()), dropped,
                        0.01);
            ExpectThumbShowsView(down, model.FirstLine(), model.LastTopLine(), model.Rows());
            ExpectScreenShowsPane(pane);

            pane.setFocus();
            ASSERT_TRUE(XDoTool({"key", "ctrl+End"}));
            Expect(Until([&] { return model.FirstLine() + model.Rows() > model.LastTopLine(); }),
                   "Ctrl+End shows the last line");
            ExpectThumbShowsView(down, model.FirstLine(), model.LastTopLine(), model.Rows());
            ASSERT_TRUE(XDoTool({"key", "ctrl+Home"}));
            Expect(Until([&] { return model.FirstLine() == 0; }), "Ctrl+Home shows the first line");
        }
        {
            SCOPED_TRACE("horizontal");
            ExpectThumbShowsView(across, 0, model.LastFirstColumn(), model.Columns());
            ClickOn(across, PartOf(across, QStyle::SC_ScrollBarAddLine).center());
            Expect(Until([&] { return model.FirstColumn() == 2; }), "the right arrow steps two columns");
            ClickOn(across, PartOf(across, QStyle::SC_ScrollBarAddPage).center());
            Expect(Until([&] { return model.FirstColumn() == std::min(model.LastFirstColumn(), 2 + model.Columns()); }),
                   "the track steps a page");
            const QRect groove = PartOf(across, QStyle::SC_ScrollBarGroove);
            const QRect thumb = PartOf(across, QStyle::SC_ScrollBarSlider);
            Drag(across, thumb.center(), QPoint(groove.left() + 1, thumb.center().y()));
            Expect(Until([&] { return model.FirstColumn() == 0; }), "the thumb dragged to the left end");
            ExpectThumbShowsView(across, model.FirstColumn(), model.LastFirstColumn(), model.Columns());
            ExpectScreenShowsPane(pane);
        }
    }
};

// A chat log of 20 MB (more than the text pane takes), every message
// wider than the panes.
std::string BigLog() {
    std::string log;
    const std::string names[] = {Sjis("太郎"), Sjis("ながいなまえのひと"), "Bob", Sjis("花子")};
    const std::string words = Sjis("こんにちは、今日はいい天気ですね。") + std::string(80, 'x') + Sjis("。");
    for (std::size_t i = 0; log.size() < std::size_t{20} << 20; ++i) {
        log += names[i % 4] + Sjis("の発言:(12:34:") + std::to_string(10 + i % 50) + ")\r\n";
        log += " " + words + std::to_string(i) + "\r\n";
    }
    return log;
}

TEST_F(BigPaneBars, TheArrowsTheTrackAndTheThumbMoveTheViewInBothBigPanes) {
    WriteFile(Path("big.txt"), BigLog());
    Load(Path("big.txt"));
    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    ASSERT_TRUE(form->Memo1->ShowsKept());
    {
        SCOPED_TRACE("input pane");
        ScrollByMouse(*form->Memo1->BigPane());
    }
    Click(form->Button3);
    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    ASSERT_TRUE(form->Memo2->ShowsKept());
    {
        SCOPED_TRACE("output pane");
        ScrollByMouse(*form->Memo2->BigPane());
    }
}

}  // namespace
