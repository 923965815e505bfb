// Pane text as lists of lines and back, as a plain reading of how a pane's
// text is cut into lines: the oracles that the window's one-pass conversion
// and the codec are checked against, and the list form benchmarks compare with.
#pragma once

#include <QString>
#include <QStringView>

#include "conversion/ConvertLog.h"

// The pane's lines as code page 932 byte text, cut by the shared line rule
// (LineSplit.h): a break at the very end makes no extra line, and a stray
// '\r' breaks a line as it would in a file.
TLineList PaneTextToLines(QStringView text);

// Output lines as pane text, every line followed by '\n'.
QString LinesToPaneText(const TLineList& lines);
