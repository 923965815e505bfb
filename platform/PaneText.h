// The text of the window's panes: Unicode held by the text widgets, with '\n'
// as the only line break, and its byte form in files, in the encoding of the
// log (code page 932 or UTF-8). A Qt face over encoding/ (Cp932Utf16,
// Utf8Utf16): every byte survives the way through, in either encoding.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

#include "encoding/Cp932Utf16.h"  // TLineBreaks
#include "encoding/Encoding.h"

// Decodes bytes in the given encoding. A byte that is not valid in it comes
// out as the private-use character U+F0000 + byte, so that EncodePaneText
// gives it back unchanged. NUL is an ordinary character, and so is a UTF-8
// byte-order mark: the caller takes it off first (TLogEncoding).
QString DecodePaneText(std::string_view bytes, TEncoding encoding, TLineBreaks breaks);

// Encodes text in the given encoding. U+F0000..U+F00FF come back as the byte
// they stand for; a character code page 932 cannot hold becomes "?", a lone
// surrogate "?" in code page 932 and U+FFFD in UTF-8.
std::string EncodePaneText(QStringView text, TEncoding encoding, TLineBreaks breaks);

// A file's bytes as pane text: every break (CR LF, LF or CR) becomes '\n'.
// Every byte is kept: nothing is cut at a NUL or within a long line.
QString FileBytesToPaneText(std::string_view bytes, TEncoding encoding = TEncoding::Cp932);

// Pane text as file bytes in the given encoding, every '\n' written as CR LF.
std::string PaneTextToFileBytes(QStringView text, TEncoding encoding = TEncoding::Cp932);
