// The text of the window's panes: Unicode held by the text widgets, with '\n'
// as the only line break, and its code page 932 byte form in files.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// A file's bytes as pane text: every break (CR LF, LF or CR) becomes '\n'.
// Every byte is kept: nothing is cut at a NUL or within a long line.
QString FileBytesToPaneText(std::string_view bytes);

// Pane text as file bytes: code page 932, every '\n' written as CR LF.
std::string PaneTextToFileBytes(QStringView text);
