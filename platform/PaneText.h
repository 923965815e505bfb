// The text of the window's panes: Unicode held by the text widgets, with '\n'
// as the only line break, and its code page 932 byte form in files and in the
// conversion.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string>
#include <string_view>

#include "ConvertLog.h"

// The largest file Load accepts, in bytes. PLACEHOLDER until measured.
inline constexpr std::size_t kMaxPaneBytes = 64u << 20;

// A file's bytes as pane text: every break (CR LF, LF or CR) becomes '\n'.
// Every byte is kept: nothing is cut at a NUL or within a long line.
QString FileBytesToPaneText(std::string_view bytes);

// The pane's lines as code page 932 byte text, cut by the shared line rule
// (LineSplit.h): a break at the very end makes no extra line, and a stray
// '\r' breaks a line as it would in a file.
TLineList PaneTextToLines(QStringView text);

// Output lines as pane text, every line followed by '\n'.
QString LinesToPaneText(const TLineList& lines);

// Pane text as file bytes: code page 932, every '\n' written as CR LF.
std::string PaneTextToFileBytes(QStringView text);
