// The window's layout at sizes other than the stored one, the same rule for
// both windows: the stored layout stays exact at the stored size; when the
// window grows or shrinks, the two panes take or give the difference (the
// width in proportion to their stored widths), down to a smallest size at
// which each keeps a few lines of a few words; the picture spans the client
// width; everything else keeps its place relative to the panes (right of
// the left pane it moves with the right pane, right of that with the
// window's right edge, below the panes with their bottom). In the stored
// layout's units; each window converts its own rectangles.
#pragma once

struct TLayoutRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TLayoutRect&, const TLayoutRect&) = default;
};

// How far a client area moves the layout from the stored one.
struct TRoom {
    int LeftDx = 0;   // the left pane's growth in width
    int RightDx = 0;  // the right pane's
    int Dy = 0;       // both panes' growth in height
};

class TRoomRule {
public:
    TRoomRule(const TLayoutRect& leftPane, const TLayoutRect& rightPane, int clientWidth, int clientHeight) noexcept
        : left_(leftPane), right_(rightPane), width_(clientWidth), height_(clientHeight) {}

    // The smallest client size at which the panes keep a usable size (below
    // it nothing shrinks further), as {0, 0, width, height}.
    TLayoutRect SmallestClient() const noexcept;
    TRoom RoomFor(int clientWidth, int clientHeight) const noexcept;

    TLayoutRect LeftPane(const TRoom& room) const noexcept;
    TLayoutRect RightPane(const TRoom& room) const noexcept;
    TLayoutRect Picture(const TLayoutRect& stored, const TRoom& room, int clientWidth) const noexcept;
    // Any other stored rectangle: a control, or one drawn over the form.
    TLayoutRect Other(const TLayoutRect& stored, const TRoom& room) const noexcept;

private:
    TLayoutRect left_, right_;
    int width_, height_;
};
