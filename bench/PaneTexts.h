// A log's bytes as a Qt pane's text and back, as the document makes them for
// the Qt window: decoded straight into a new QString through its sink (no
// copy), and encoded with every '\n' written as CR LF.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

#include "document/DocumentText.h"
#include "platform/Utf16Text.h"

inline QString PaneTextOf(std::string_view bytes, TEncoding encoding = TEncoding::Cp932) {
    QString text;
    TStringSink sink(text);
    char16_t* const begin = sink.Reserve(MaxViewUnits(bytes.size()));
    sink.Finish(static_cast<std::size_t>(DecodeViewText(bytes, encoding, TViewBreaks::Lf, begin) - begin));
    return text;
}

inline std::string FileBytesOf(const QString& text, TEncoding encoding = TEncoding::Cp932) {
    return EncodeForFile(Utf16View(text), encoding, TViewBreaks::Lf);
}
