// What the window suites do with a window's messages: handle what was
// posted, and read a window's text as a person sees it.
#pragma once

#include <windows.h>

#include <string>

// Handles what was posted to this thread (a file to load later, repaints).
inline void PumpMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The window's text (WM_GETTEXT), whichever thread runs it.
inline std::wstring WindowText(HWND window) {
    const auto length = static_cast<int>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got =
        ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}
