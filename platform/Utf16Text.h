// Qt's strings and the core's UTF-16 texts, both ways without a copy on the
// way in: the one bridge the windows' adapters use.
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

inline std::u16string_view Utf16View(const QString& text) noexcept {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QString QStringOf(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
