// Qt's strings and the core's UTF-16 texts, both ways without a copy on the
// way in: the one bridge the windows' adapters use.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string>
#include <string_view>

inline std::u16string_view Utf16View(const QString& text) noexcept {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline std::u16string_view Utf16View(QStringView text) noexcept {
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

// A copy the core may keep past the QString's life.
inline std::u16string Utf16String(const QString& text) { return std::u16string(Utf16View(text)); }

inline QString QStringOf(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
