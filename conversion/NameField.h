// The name field N of a speaker line: its name made to fit the name width W,
// then its time field. In code page 932 the fit counts bytes: a shorter name
// is padded with spaces to W bytes; a longer one is cut to W bytes, or to
// W - 1 followed by the separator when byte W starts a double-byte character
// (the lead-byte rule below). In UTF-8 it counts columns (FitUtf8Name,
// Columns.h). The time field is the line's last 10 bytes (in UTF-8, columns:
// AppendUtf8TimeField), the whole line when shorter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/Columns.h"

// How many trailing bytes of a speaker line make up its time field.
inline constexpr std::size_t kTimeFieldBytes = 10;

// True when byte k (1-based) of text is the first byte of a double-byte
// character. Looks backwards only over the run of lead-set bytes before k, so
// it never parses the text from its start. k must lie in 1..text.size().
bool IsLeadByteAt(std::string_view text, std::size_t k);

// The fit of a code page 932 name of nameBytes bytes to `width` bytes.
// leadAtW() tells whether byte W of the line starts a double-byte character;
// it is asked only when the name is cut, so that a name that is padded never
// looks at its bytes.
template <class LeadAtW>
[[gnu::always_inline]] inline TNameFit FitCp932Name(std::size_t nameBytes, std::size_t width, LeadAtW&& leadAtW) {
    if (nameBytes < width) return {nameBytes, false, width - nameBytes};
    // Cutting at byte W would split a double-byte character: keep W - 1
    // bytes and fill the column with the separator itself.
    if (width >= 1 && leadAtW()) return {width - 1, true, 0};
    return {width, false, 0};
}

// Appends the name as `fit` makes it fit: its first fit.Keep bytes, the
// separator after a cut character, then the spaces.
[[gnu::always_inline]] inline void AppendFittedName(std::string& field, std::string_view name, const TNameFit& fit,
                                                    char separator) {
    field.append(name.substr(0, fit.Keep));
    if (fit.Split) field.push_back(separator);
    field.append(fit.Spaces, ' ');
}
