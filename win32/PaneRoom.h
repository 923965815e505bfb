// The window's layout at sizes other than the stored one, by the rule both
// windows share (document/RoomRule.h), over the control table. In layout
// pixels (96 dots per inch).
#pragma once

#include "document/RoomRule.h"
#include "win32/Layout.h"

// The smallest client size at which the panes keep a usable size.
TSpecRect SmallestClient();

TRoom RoomFor(int clientWidth, int clientHeight);

// Where a stored rectangle (a control's, or another drawn over the form)
// goes in that room; the picture spans the client width.
TSpecRect Placed(TControl control, const TRoom& room, int clientWidth);
TSpecRect PlacedRect(const TSpecRect& stored, const TRoom& room);
