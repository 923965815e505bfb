/*
 * Answers a window's erase, paint and print messages through one paint callback, and offers such
 * callbacks an off-screen canvas that reaches the target in a single copy, which avoids flicker.
 */
#include "win32/SelfPainting.h"

#include <algorithm>

bool HandlePaintMessage(HWND hwnd, UINT message, WPARAM wParam, const TPaintClient& paint, LRESULT& result) {
    RECT client;
    switch (message) {
    case WM_ERASEBKGND:
        // Nonzero tells Windows the background is done, so the callback has to cover it itself.
        result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT painting;
        HDC dc = ::BeginPaint(hwnd, &painting);
        ::GetClientRect(hwnd, &client);
        paint(dc, client);
        ::EndPaint(hwnd, &painting);
        result = 0;
        return true;
    }
    case WM_PRINTCLIENT:
        ::GetClientRect(hwnd, &client);
        paint(reinterpret_cast<HDC>(wParam), client);
        result = 0;
        return true;
    default:
        return false;
    }
}

void PaintOffScreen(HDC target, const RECT& client, const std::function<void(HDC memory)>& draw) {
    const int width = client.right - client.left, height = client.bottom - client.top;
    HDC memory = ::CreateCompatibleDC(target);
    // Made from the target, because a new memory DC is monochrome; an empty client area still gets
    // a 1 by 1 canvas.
    HBITMAP canvas = ::CreateCompatibleBitmap(target, std::max(width, 1), std::max(height, 1));
    const HGDIOBJ oldCanvas = ::SelectObject(memory, canvas);
    draw(memory);
    ::BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldCanvas);
    ::DeleteObject(canvas);
    ::DeleteDC(memory);
}
