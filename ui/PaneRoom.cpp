#include "PaneRoom.h"

#include <algorithm>

namespace {

// The least a pane keeps: a few lines of a few words.
constexpr int kLeastPaneWidth = 160;
constexpr int kLeastPaneHeight = 100;

}  // namespace

TPaneRoom::TPaneRoom(QWidget& form, QWidget& leftPane, QWidget& rightPane, QWidget& picture)
    : stored_(form.size()),
      left_(leftPane.geometry()),
      right_(rightPane.geometry()),
      leftPane_(&leftPane),
      rightPane_(&rightPane),
      picture_(&picture),
      pictureStored_(picture.geometry()) {
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == &leftPane || child == &rightPane || child == &picture) continue;
        others_.append({child, child->geometry()});
    }
}

QSize TPaneRoom::SmallestSize() const {
    const int narrower = std::max(0, left_.width() - kLeastPaneWidth) + std::max(0, right_.width() - kLeastPaneWidth);
    const int lower = std::max(0, std::min(left_.height(), right_.height()) - kLeastPaneHeight);
    return stored_ - QSize(narrower, lower);
}

void TPaneRoom::Apply(QSize client) const {
    const QSize least = SmallestSize();
    const int dx = std::max(client.width(), least.width()) - stored_.width();
    const int dy = std::max(client.height(), least.height()) - stored_.height();
    // The width shared in proportion to the panes' stored widths.
    const int leftDx = dx * left_.width() / (left_.width() + right_.width());
    const int rightDx = dx - leftDx;
    if (leftPane_) leftPane_->setGeometry(left_.adjusted(0, 0, leftDx, dy));
    if (rightPane_) rightPane_->setGeometry(right_.adjusted(leftDx, 0, leftDx + rightDx, dy));
    // The picture spans the client width and reaches as far down as before.
    if (picture_) picture_->setGeometry(0, 0, std::max(client.width(), 1), std::max(pictureStored_.height() + dy, 1));
    for (const TPlace& place : others_) {
        if (!place.Widget) continue;
        const QPoint centre = place.Stored.center();
        // Right of the left pane: moves with the right pane; right of that,
        // with the window's right edge. Below the panes: with their bottom.
        int moveX = 0;
        if (centre.x() > left_.right()) moveX += leftDx;
        if (centre.x() > right_.right()) moveX += rightDx;
        const int moveY = place.Stored.top() > std::max(left_.bottom(), right_.bottom()) ? dy : 0;
        place.Widget->setGeometry(place.Stored.translated(moveX, moveY));
    }
}

QSize TPaneRoom::OpeningSize(QRect available, QSize frame) const {
    const QSize room = available.size() - frame;
    return stored_.boundedTo(room).expandedTo(SmallestSize());
}
