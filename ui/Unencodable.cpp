#include "ui/Unencodable.h"

#include "document/WindowRules.h"

std::size_t CountNotInCp932(QStringView text) {
    return CountNotInCp932(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}
