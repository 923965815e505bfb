// Where the rules, which count code page 932 bytes, split a character that
// UTF-8 cannot split, so that a log's UTF-8 form converts otherwise: a marker
// matched from a character's second byte on, and (with the time kept) a time
// field that starts at one. Header-only: the fuzz targets, which link only
// the conversion, use it too.
#pragma once

#include <string>
#include <string_view>

#include "conversion/ConvertLog.h"

inline bool LineSplitsACharacter(std::string_view line, bool dropTime) {
    if (IsMessageLine(line)) return false;
    const std::size_t p = FindSpeechMarker(line);
    if (p == 0) return false;
    // Byte k + 1 is a character's second byte when byte k starts one.
    return IsLeadByteAt(line, p - 1) ||
           (!dropTime && line.size() > kTimeFieldBytes && IsLeadByteAt(line, line.size() - kTimeFieldBytes));
}

inline bool SplitsACharacter(const TLineList& lines, bool dropTime) {
    for (const std::string& line : lines)
        if (LineSplitsACharacter(line, dropTime)) return true;
    return false;
}
