// The layout's fonts as the system has them: the Japanese faces the layout
// names, or where one is missing, a face that takes its place (Meiryo or
// Yu Gothic), made at the window's DPI.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "win32/Layout.h"

// True when a font family of this name is installed (or mapped to one).
bool FontFamilyInstalled(const std::wstring& family);

// The installed family that draws `family`: itself, its English name, or
// the stand-ins for it in order.
std::wstring ResolveFontFamily(const std::wstring& family);

// Every control's font, and the form's, at one DPI.
class TFontSet {
public:
    TFontSet() = default;
    TFontSet(const TFontSet&) = delete;
    TFontSet& operator=(const TFontSet&) = delete;
    ~TFontSet() { Release(); }

    void Build(UINT dpi);
    HFONT Get(TControl control) const { return fonts_[static_cast<std::size_t>(control)]; }

private:
    void Release();
    std::array<HFONT, kControlCount> fonts_{};
};
