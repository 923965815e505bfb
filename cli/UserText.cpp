#include "cli/UserText.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "files/WideNames.h"
#include "files/windows/Handles.h"

bool WriteUserText(std::FILE* stream, std::string_view utf8) {
    std::fflush(stream);
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    // The text is the program's own and file names from the wide command
    // line, so it is UTF-8 (a lone surrogate of a name included).
    const std::wstring wide = WideName(utf8).value_or(std::wstring(utf8.begin(), utf8.end()));
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!::WriteConsoleW(handle, rest.data(), piece, &written, nullptr) || written == 0) break;
            rest.remove_prefix(written);
        }
        if (rest.empty()) return true;
        // The console took no more (its host gone, or a handle that only
        // looked like a console's): the rest as bytes, so that a message is
        // never lost on the way.
        return WriteAllBytes(handle, Utf8Name(rest)).Ok();
    }
    // Redirected: what the console would show, so that `2> err.txt` or a
    // pipe into another console program reads as that console's text.
    const UINT codePage = ::GetConsoleOutputCP();
    if (codePage == 0 || codePage == CP_UTF8 || wide.empty()) return WriteAllBytes(handle, utf8).Ok();
    const int units = static_cast<int>(wide.size());
    // A character the code page lacks becomes "?", not a look-alike (a
    // fullwidth solidus in a name must not read as "/"); some code pages
    // take no flags.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    int size = ::WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        flags = 0;
        size = ::WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, nullptr, nullptr);
    }
    if (size <= 0) return WriteAllBytes(handle, utf8).Ok();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), units, bytes.data(), size, nullptr, nullptr);
    return WriteAllBytes(handle, bytes).Ok();
}

#else

bool WriteUserText(std::FILE* stream, std::string_view utf8) {
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

#endif
