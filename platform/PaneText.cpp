#include "platform/PaneText.h"

#include "encoding/Utf8Utf16.h"
#include "platform/Cp932Codec.h"

QString DecodePaneText(std::string_view bytes, TEncoding encoding, TLineBreaks breaks) {
    if (encoding == TEncoding::Cp932) return DecodeCp932(bytes, breaks);
    // Room for the worst case, as DecodeCp932 makes it: pages past what is
    // written are never touched, so a large text costs its real size.
    QString text(static_cast<qsizetype>(MaxDecodedUnits(bytes.size())), Qt::Uninitialized);
    // The decoder writes straight into the string's buffer; the end it returns, less begin, is the
    // number of units to keep.
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    text.resize(DecodeUtf8ToUtf16(bytes, begin, breaks) - begin);
    return text;
}

std::string EncodePaneText(QStringView text, TEncoding encoding, TLineBreaks breaks) {
    if (encoding == TEncoding::Cp932) return EncodeCp932(text, breaks);
    return EncodeUtf16ToUtf8(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())), breaks);
}

QString FileBytesToPaneText(std::string_view bytes, TEncoding encoding) {
    return DecodePaneText(bytes, encoding, TLineBreaks::Translate);
}

std::string PaneTextToFileBytes(QStringView text, TEncoding encoding) {
    return EncodePaneText(text, encoding, TLineBreaks::Translate);
}
