// The window's layout at sizes other than the stored one, as the Qt window
// lays itself out (ui/PaneRoom): the stored layout stays exact at the stored
// size; when the window grows or shrinks, the two panes take or give the
// difference, and everything else keeps its place relative to them. In
// layout pixels (96 dots per inch), over the control table.
#pragma once

#include "Layout.h"

// How far a client area of this size moves the layout from the stored one.
struct TRoom {
    int LeftDx = 0;   // the left pane's growth in width
    int RightDx = 0;  // the right pane's
    int Dy = 0;       // both panes' growth in height
};

// The smallest client size at which the panes keep a usable size (below it
// nothing shrinks further).
TSpecRect SmallestClient();

TRoom RoomFor(int clientWidth, int clientHeight);

// Where a stored rectangle (a control's, or another drawn over the form)
// goes in that room; the picture spans the client width.
TSpecRect Placed(TControl control, const TRoom& room, int clientWidth);
TSpecRect PlacedRect(const TSpecRect& stored, const TRoom& room);
