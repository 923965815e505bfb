#include "platform/Cp932Codec.h"

char16_t* DecodeCp932To(std::string_view bytes, char16_t* out, TLineBreaks breaks) {
    return DecodeCp932ToUtf16(bytes, out, breaks);
}

QString DecodeCp932(std::string_view bytes, TLineBreaks breaks) {
    // Room for the worst case; pages past what is written are never touched,
    // so a large text costs its real size in memory.
    QString text(static_cast<qsizetype>(MaxDecodedUnits(bytes.size())), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    text.resize(DecodeCp932ToUtf16(bytes, begin, breaks) - begin);
    return text;
}

std::string EncodeCp932(QStringView text, TLineBreaks breaks) {
    return EncodeUtf16ToCp932(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())), breaks);
}
