/*
 * Lays out a form's direct children for a given client size. The constructor records their
 * rectangles once, and Apply computes every placement from those records through the shared rule,
 * not from current geometry, so no resize builds on an earlier one.
 */
#include "ui/PaneRoom.h"

#include <algorithm>

namespace {

TLayoutRect Layout(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect Widget(const TLayoutRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

}  // namespace

TPaneRoom::TPaneRoom(QWidget& form, QWidget& leftPane, QWidget& rightPane, QWidget& picture)
    : stored_(form.size()),
      rule_(Layout(leftPane.geometry()), Layout(rightPane.geometry()), form.width(), form.height()),
      leftPane_(&leftPane),
      rightPane_(&rightPane),
      picture_(&picture),
      pictureStored_(picture.geometry()) {
    // Deeper descendants are left out: their geometry is relative to their own parent, which
    // carries them along.
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == &leftPane || child == &rightPane || child == &picture) continue;
        others_.append({child, child->geometry()});
    }
}

QSize TPaneRoom::SmallestSize() const {
    const TLayoutRect least = rule_.SmallestClient();
    return {least.Width, least.Height};
}

void TPaneRoom::Apply(QSize client) const {
    const TRoom room = rule_.RoomFor(client.width(), client.height());
    // A QPointer turns null once its widget is destroyed, so a deleted control is skipped.
    if (leftPane_) leftPane_->setGeometry(Widget(rule_.LeftPane(room)));
    if (rightPane_) rightPane_->setGeometry(Widget(rule_.RightPane(room)));
    if (picture_) picture_->setGeometry(Widget(rule_.Picture(Layout(pictureStored_), room, client.width())));
    for (const TPlace& place : others_)
        if (place.Widget) place.Widget->setGeometry(Widget(rule_.Other(Layout(place.Stored), room)));
}

QSize TPaneRoom::OpeningSize(QRect available, QSize frame) const {
    const QSize room = available.size() - frame;
    // The minimum is applied last and so wins: stored width 800 and smallest 400 give 700 in a
    // room of 700, but 400 in a room of 300.
    return stored_.boundedTo(room).expandedTo(SmallestSize());
}
