// What every window that draws its whole client area itself does with the
// system's painting messages, and the off-screen canvas it draws on, written
// once for the form and the big pane.
#pragma once

#include <windows.h>

#include <functional>

// The drawing of a client area: every pixel of `client` on `dc`.
using TPaintClient = std::function<void(HDC dc, const RECT& client)>;

// Handles WM_ERASEBKGND (nothing to erase: the paint covers every pixel),
// WM_PAINT and WM_PRINTCLIENT (a picture of the window into the DC it is
// given) for hwnd by `paint`, and sets result. False for any other message.
bool HandlePaintMessage(HWND hwnd, UINT message, WPARAM wParam, const TPaintClient& paint, LRESULT& result);

// Runs `draw` on a memory DC over a bitmap of the client's size, then copies
// the whole of it to `target` at once: what is drawn over something else
// (labels over the picture, a selection over lines) never flickers.
void PaintOffScreen(HDC target, const RECT& client, const std::function<void(HDC memory)>& draw);
