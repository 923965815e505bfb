/*
 * Turns a client size into shifts from the stored layout, then places rectangles by them. RoomFor
 * first raises the size to SmallestClient, and the placing methods add the resulting TRoom to
 * stored rectangles. Those must be the stored ones, not placed ones, or shifts would count twice.
 */
#include "document/RoomRule.h"

#include <algorithm>

namespace {

// The least a pane keeps: a few lines of a few words.
constexpr int kLeastPaneWidth = 160;
constexpr int kLeastPaneHeight = 100;

// Last column inside the rectangle, hence the minus one.
int Right(const TLayoutRect& r) { return r.Left + r.Width - 1; }
int Bottom(const TLayoutRect& r) { return r.Top + r.Height - 1; }

}  // namespace

TLayoutRect TRoomRule::SmallestClient() const noexcept {
    const int narrower = std::max(0, left_.Width - kLeastPaneWidth) + std::max(0, right_.Width - kLeastPaneWidth);
    // Both panes share one Dy, so the shorter one sets the limit.
    const int lower = std::max(0, std::min(left_.Height, right_.Height) - kLeastPaneHeight);
    return {0, 0, width_ - narrower, height_ - lower};
}

TRoom TRoomRule::RoomFor(int clientWidth, int clientHeight) const noexcept {
    const TLayoutRect least = SmallestClient();
    const int dx = std::max(clientWidth, least.Width) - width_;
    TRoom room;
    room.LeftDx = left_.Width + right_.Width > 0 ? dx * left_.Width / (left_.Width + right_.Width) : 0;
    // The remainder, so rounding loses nothing: widths 300 and 100 with dx 101 give 75 and 26.
    room.RightDx = dx - room.LeftDx;
    room.Dy = std::max(clientHeight, least.Height) - height_;
    return room;
}

TLayoutRect TRoomRule::LeftPane(const TRoom& room) const noexcept {
    return {left_.Left, left_.Top, left_.Width + room.LeftDx, left_.Height + room.Dy};
}

TLayoutRect TRoomRule::RightPane(const TRoom& room) const noexcept {
    return {right_.Left + room.LeftDx, right_.Top, right_.Width + room.RightDx, right_.Height + room.Dy};
}

TLayoutRect TRoomRule::Picture(const TLayoutRect& stored, const TRoom& room, int clientWidth) const noexcept {
    return {0, 0, std::max(clientWidth, 1), std::max(stored.Height + room.Dy, 1)};
}

TLayoutRect TRoomRule::Other(const TLayoutRect& stored, const TRoom& room) const noexcept {
    const int centre = stored.Left + (stored.Width - 1) / 2;
    TLayoutRect placed = stored;
    if (centre > Right(left_)) placed.Left += room.LeftDx;
    // Adds to the shift above, making the full dx.
    if (centre > Right(right_)) placed.Left += room.RightDx;
    if (stored.Top > std::max(Bottom(left_), Bottom(right_))) placed.Top += room.Dy;
    return placed;
}
