// Pane text (QString, '\n' breaks) and the bytes of a file, for the suites
// and benchmarks over Qt texts: what a pane must show for given bytes, and
// the bytes its text stands for. Written over the loops the document runs
// (encoding/Cp932Utf16, encoding/Utf8Utf16) and the window's one bridge
// (platform/Utf16Text.h), so that a suite checks the window against them.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/Cp932Utf16.h"
#include "encoding/Encoding.h"
#include "encoding/Utf8Utf16.h"
#include "platform/Utf16Text.h"

// Bytes in the given encoding as text. A byte not valid in it comes out as
// the kept byte U+F0000 + byte; NUL and a UTF-8 byte-order mark are
// ordinary characters.
inline QString DecodePaneText(std::string_view bytes, TEncoding encoding, TLineBreaks breaks) {
    std::u16string text(MaxDecodedUnits(bytes.size()), u'\0');
    char16_t* const end = encoding == TEncoding::Cp932 ? DecodeCp932ToUtf16(bytes, text.data(), breaks)
                                                       : DecodeUtf8ToUtf16(bytes, text.data(), breaks);
    return QStringOf(std::u16string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

// Text as bytes in the given encoding: a kept byte gives its byte back; a
// character code page 932 cannot hold becomes "?".
inline std::string EncodePaneText(QStringView text, TEncoding encoding, TLineBreaks breaks) {
    const std::u16string_view units = Utf16View(text);
    return encoding == TEncoding::Cp932 ? EncodeUtf16ToCp932(units, breaks) : EncodeUtf16ToUtf8(units, breaks);
}

// A file's bytes as a pane shows them: every break (CR LF, LF or CR) a '\n'.
inline QString FileBytesToPaneText(std::string_view bytes, TEncoding encoding = TEncoding::Cp932) {
    return DecodePaneText(bytes, encoding, TLineBreaks::Translate);
}

// A pane's text as a file's bytes, every '\n' written as CR LF.
inline std::string PaneTextToFileBytes(QStringView text, TEncoding encoding = TEncoding::Cp932) {
    return EncodePaneText(text, encoding, TLineBreaks::Translate);
}

// Code page 932 bytes as text and back, every byte and break as it is.
inline QString DecodeCp932(std::string_view bytes, TLineBreaks breaks = TLineBreaks::Keep) {
    return DecodePaneText(bytes, TEncoding::Cp932, breaks);
}
inline std::string EncodeCp932(QStringView text, TLineBreaks breaks = TLineBreaks::Keep) {
    return EncodePaneText(text, TEncoding::Cp932, breaks);
}
