// What the window's EDIT panes cost in memory, for the document's model of
// the window's peak (document/PaneMemory.h).
#pragma once

#include "PaneMemory.h"

// Until measured: the Qt panes' costs.
inline constexpr TPaneCosts kEditPaneCosts{};
