// The names of the encodings, one row each: what the command line's
// --encoding and --output-encoding take, what its completion offers and
// its help lists, in this order. A new encoding is a new row here (and a
// TEncoding).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "encoding/Encoding.h"

struct TEncodingName {
    TEncoding Encoding;
    std::string_view Name;  // lower case, as given on the command line
};

inline constexpr std::array kEncodingNames{
    TEncodingName{TEncoding::Cp932, "cp932"},
    TEncodingName{TEncoding::Utf8, "utf-8"},
    TEncodingName{TEncoding::Utf16Le, "utf-16le"},
    TEncodingName{TEncoding::Utf16Be, "utf-16be"},
};

// The encoding of that name (as written: names are lower case); nullopt
// when no row has it.
std::optional<TEncoding> EncodingNamed(std::string_view name);
