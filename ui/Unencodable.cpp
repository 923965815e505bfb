#include "Unencodable.h"

#include <QChar>

#include "Cp932Tables.h"

std::size_t CountNotInCp932(QStringView text) {
    std::size_t count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        char32_t c = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            c = 0xFFFD;  // a lone surrogate: code page 932 has no code for it
        }
        if (Cp932CodeOf(c) < 0) ++count;
    }
    return count;
}
