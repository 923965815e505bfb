// How a text is cut into lines, shared by the window's panes and the
// command-line converter: a break is CR LF, a lone LF or a lone CR, and a
// break at the very end of the text does not start an extra empty line. Every
// other byte, NUL included, is an ordinary byte of its line.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "ConvertLog.h"

// Calls f(std::string_view line) for every line of text, in order, with views
// into text. Linear in the text's size even for CR-only text.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    const char* const begin = text.data();
    const std::size_t size = text.size();
    // The next CR and LF at or after pos, found once each and reused until
    // pos passes them, so neither search runs over the same bytes twice.
    std::size_t nextCr = 0, nextLf = 0;
    bool crValid = false, lfValid = false;
    auto find = [&](char c, std::size_t from) {
        const void* hit = std::memchr(begin + from, c, size - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - begin) : size;
    };
    std::size_t pos = 0;
    while (pos < size) {
        if (!crValid || nextCr < pos) { nextCr = find('\r', pos); crValid = true; }
        if (!lfValid || nextLf < pos) { nextLf = find('\n', pos); lfValid = true; }
        const std::size_t end = nextCr < nextLf ? nextCr : nextLf;
        f(std::string_view(begin + pos, end - pos));
        if (end == size) break;
        pos = end + ((begin[end] == '\r' && end + 1 < size && begin[end + 1] == '\n') ? 2 : 1);
    }
}

// The lines of text as a list of copies.
TLineList SplitLines(std::string_view text);
