#include "PaneRoom.h"

#include <algorithm>

namespace {

// The least a pane keeps: a few lines of a few words.
constexpr int kLeastPaneWidth = 160;
constexpr int kLeastPaneHeight = 100;

const TSpecRect& LeftPane() { return Stored(TControl::Memo1).Rect; }
const TSpecRect& RightPane() { return Stored(TControl::Memo2).Rect; }
int Right(const TSpecRect& r) { return r.Left + r.Width - 1; }
int Bottom(const TSpecRect& r) { return r.Top + r.Height - 1; }

}  // namespace

TSpecRect SmallestClient() {
    const int narrower =
        std::max(0, LeftPane().Width - kLeastPaneWidth) + std::max(0, RightPane().Width - kLeastPaneWidth);
    const int lower = std::max(0, std::min(LeftPane().Height, RightPane().Height) - kLeastPaneHeight);
    return {0, 0, kForm.ClientWidth - narrower, kForm.ClientHeight - lower};
}

TRoom RoomFor(int clientWidth, int clientHeight) {
    const TSpecRect least = SmallestClient();
    const int dx = std::max(clientWidth, least.Width) - kForm.ClientWidth;
    TRoom room;
    // The width shared in proportion to the panes' stored widths.
    room.LeftDx = dx * LeftPane().Width / (LeftPane().Width + RightPane().Width);
    room.RightDx = dx - room.LeftDx;
    room.Dy = std::max(clientHeight, least.Height) - kForm.ClientHeight;
    return room;
}

TSpecRect PlacedRect(const TSpecRect& stored, const TRoom& room) {
    // Right of the left pane: moves with the right pane; right of that, with
    // the window's right edge. Below the panes: with their bottom.
    const int centre = stored.Left + (stored.Width - 1) / 2;
    TSpecRect placed = stored;
    if (centre > Right(LeftPane())) placed.Left += room.LeftDx;
    if (centre > Right(RightPane())) placed.Left += room.RightDx;
    if (stored.Top > std::max(Bottom(LeftPane()), Bottom(RightPane()))) placed.Top += room.Dy;
    return placed;
}

TSpecRect Placed(TControl control, const TRoom& room, int clientWidth) {
    const TSpecRect& stored = Stored(control).Rect;
    switch (control) {
    case TControl::Memo1:
        return {stored.Left, stored.Top, stored.Width + room.LeftDx, stored.Height + room.Dy};
    case TControl::Memo2:
        return {stored.Left + room.LeftDx, stored.Top, stored.Width + room.RightDx, stored.Height + room.Dy};
    default:
        break;
    }
    // The picture spans the client width and reaches as far down as before.
    if (Stored(control).Kind == TControlKind::Picture)
        return {0, 0, std::max(clientWidth, 1), std::max(stored.Height + room.Dy, 1)};
    return PlacedRect(stored, room);
}
