// The window's layout as data: the control table made at build time from the
// stored layout ui/Unit1.ui (make-layout.py writes Unit1Layout.inc), the
// one description of the form that both windows use.
#pragma once

#include <cstddef>

enum class TControlKind { Picture, Label, Bevel, Memo, Button, CheckBox, ComboBox };

struct TSpecRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;  // pixels at 96 dots per inch
};

struct TSpecFont {
    const wchar_t* Family = L"";
    int PixelSize = 12;
    bool Bold = false;
    bool Italic = false;
};

struct TSpecColour {
    bool Set = false;
    int Red = 0, Green = 0, Blue = 0;
};

struct TControlSpec {
    TControlKind Kind;
    const wchar_t* Name;
    TSpecRect Rect;
    const wchar_t* Text;
    TSpecFont Font;
    TSpecColour TextColour;
    TSpecColour Background;
    bool Checked;
    const wchar_t* const* Items;  // list entries of a combo box
    int ItemCount;
    int CurrentIndex;  // selected entry, -1 for none
    int TabIndex;      // -1: not a tab stop
};

struct TFormSpec {
    const wchar_t* Caption;
    int ClientWidth, ClientHeight;
    TSpecColour Colour;
    TSpecFont Font;
};

#include "Unit1Layout.inc"

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(TControl::Count);

inline constexpr const TControlSpec& Stored(TControl control) { return kControls[static_cast<std::size_t>(control)]; }
