// What the pieces of TForm1 share (Unit1.cpp, Unit1Controls.cpp,
// Unit1Paint.cpp, Unit1Panes.cpp, Unit1Commands.cpp): the controls' ids, the
// window's own messages and timers, and small helpers. Not for other units.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>

#include "document/WindowRules.h"
#include "win32/Layout.h"

namespace form_parts {

constexpr wchar_t kFormClass[] = L"TForm1";
// Child control ids: the control's place in the table, past the system's ids.
constexpr int kFirstControlId = 100;
// Posted to load a file from the message loop (command line, drop).
constexpr UINT kLoadLater = WM_APP + 1;
// Posted to convert several dropped files into a folder from the message loop.
constexpr UINT kConvertFilesLater = WM_APP + 2;
// The timer that takes the save confirmation away.
constexpr UINT_PTR kSaveNoticeTimer = 1;
// The id of the paste check among Memo1's subclasses.
constexpr UINT_PTR kPasteCheck = 2;
// The id of the panes' key handling among their subclasses.
constexpr UINT_PTR kPaneKeys = 3;

// The big panes' ids (Memo1's, then Memo2's), past the controls'.
constexpr int kBigPaneId = kFirstControlId + static_cast<int>(kControlCount);

// The option check boxes' start-up colour (WindowRules.h), as GDI takes it.
constexpr COLORREF kOptionColorRef = RGB(::kOptionColour.Red, ::kOptionColour.Green, ::kOptionColour.Blue);

inline COLORREF ColourOf(const TSpecColour& colour, COLORREF otherwise) {
    return colour.Set ? RGB(colour.Red, colour.Green, colour.Blue) : otherwise;
}

inline TControl ControlAt(std::size_t index) { return static_cast<TControl>(index); }

inline std::wstring Wide(std::u16string_view text) { return {text.begin(), text.end()}; }
inline std::u16string Utf16(std::wstring_view text) { return {text.begin(), text.end()}; }

inline std::wstring FileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The window's case mapping, a unit at a time as Windows' C library does it.
inline std::u16string Lower(std::u16string_view text) {
    std::u16string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char16_t c) { return static_cast<char16_t>(std::towlower(static_cast<wchar_t>(c))); });
    return lower;
}

// An EDIT control's text ends at its first NUL: NULs become the character that
// stands for byte 0x00 (Unit1Panes.cpp).
void ShowNulsAsBytes(std::u16string& text);

}  // namespace form_parts
