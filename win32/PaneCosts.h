// What the window's EDIT panes cost in memory, for the document's model of
// the window's peak (document/PaneMemory.h).
//
// Measured with bench/win32_pane_cost under Wine 8 (its EDIT control; the
// shown window, the text set as a command sets it while the string handed
// over is still held), memory per line and per UTF-16 unit of the text,
// at the peak:
//     bare CR LF              76 a line     (4 Mi lines)
//     " " CR LF lines         78 a line     (2 Mi lines)
//     " abcdef" CR LF        105 a line     (0.85 Mi lines)
//     chat log lines         157 a line     (0.87 Mi lines of 22 units)
//     lines of 1,000 units   5.3 a unit
//     lines of 10,000 units  6.6 a unit
//     lines of 100,000 units  19 a unit     (39 lines, all shown)
//     one line of 20 Mi units 30 a unit at the peak, 22 after
// That is about 4 a unit (the control's copy and the string handed to it)
// and 70 a line, and a line that is shown is laid out whole at about 26 a
// unit more: the same shape as the Qt panes, whose block per line costs
// more. The costs round these up: 6 a unit, 96 a line, 32 a unit for the
// longest line as if 40 lines that long were shown.
#pragma once

#include <cstddef>

#include "document/PaneMemory.h"

// A text whose EDIT pane would cost more than this goes to the big pane
// (BigPane.h) instead. SetWindowTextW lays the whole text out at once; under
// Wine 8, with the generated chat log (bench/win32_big_pane_bench --edit):
//     256 KB  0.17 s  (6.6 MiB by these costs)
//     512 KB  0.34 s  (9.4 MiB)
//       1 MB  0.68 s, 4 MB 2.6 s
// so it passes 0.3 s at about 470 KB of log, 8 MiB by these costs.
inline constexpr std::size_t kEditPaneMaxBytes = std::size_t{8} << 20;

inline constexpr TPaneCosts kEditPaneCosts{
    .BytesPerUnit = 6,
    .BytesPerLine = 96,
    .LayoutBytesPerUnit = 32,
    .ShownLines = 40,
    .SmallPaneMaxBytes = kEditPaneMaxBytes,
};
