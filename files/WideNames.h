// Windows names between the system's UTF-16 and the UTF-8 that the program's
// own strings hold, without losing a name: a lone surrogate (which NTFS and
// the command line allow) is kept as its three-byte UTF-8 form (WTF-8), so
// every wide name comes back as the same wide name and never as another
// file's. Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-16 to UTF-8 (lone surrogates as their three-byte form).
std::string Utf8Name(std::wstring_view wide);

// UTF-8 (lone surrogates allowed) to UTF-16; nothing for bytes that are not
// such UTF-8, which therefore name no file.
std::optional<std::wstring> WideName(std::string_view utf8);

// A name that Windows opens as a device whatever folder it is in (CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9 with or without an extension, in any case,
// with trailing spaces or dots, and CONIN$ and CONOUT$), as the last part of
// a path; a path in the \\?\ or \\.\ form names exactly what it says and is
// not taken for one.
bool IsDeviceName(std::wstring_view path);
// Exactly "NUL" (any case) as the last part of such a path: the null device.
bool IsNullDeviceName(std::wstring_view path);
