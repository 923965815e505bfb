#include "ui/WidthField.h"

#include "document/WindowRules.h"

namespace {

std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

std::optional<int> WidthIndexOfField(const QString& text) {
    // Compatibility forms ("①", "５") fold to the digits they stand for
    // before the rule both windows share.
    return WidthIndexOfText(Utf16(text.normalized(QString::NormalizationForm_KC)));
}

QString WidthRefusal(const QString& text) {
    const std::u16string message = WidthRefusalText(Utf16(text));
    return QString::fromUtf16(message.data(), static_cast<qsizetype>(message.size()));
}
