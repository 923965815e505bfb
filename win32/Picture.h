// The window's background picture: a JPEG embedded as a resource, decoded by
// the system's Windows Imaging Component.
#pragma once

#include <windows.h>

#include <string_view>

struct TPicture {
    HBITMAP Bitmap = nullptr;  // 32 bits a pixel, top-down; null when it failed
    SIZE Size{};
};

// Decodes JPEG (or any image WIC reads) bytes. COM must be initialised.
TPicture DecodePicture(std::string_view bytes);

// The bytes of an RCDATA resource of this module, empty when it has none.
std::string_view ResourceBytes(const wchar_t* name);
