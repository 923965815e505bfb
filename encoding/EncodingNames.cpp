#include "encoding/EncodingNames.h"

#include <cstddef>

std::optional<TEncoding> EncodingNamed(std::string_view name) {
    for (const TEncodingName& row : kEncodingNames)
        if (row.Name == name) return row.Encoding;
    return std::nullopt;
}

// Every encoding has its row, in the order of TEncoding.
static_assert([] {
    for (std::size_t i = 0; i < kEncodingNames.size(); ++i)
        if (static_cast<std::size_t>(kEncodingNames[i].Encoding) != i) return false;
    return kEncodingNames.size() == static_cast<std::size_t>(TEncoding::Utf16Be) + 1;
}());
