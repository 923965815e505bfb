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

// The largest file Load accepts, in bytes: 64 MiB. Chosen so that a log at
// the limit loads, converts and saves within 2 GiB of peak memory. Measured
// with bench/pane_limit (two shown QPlainTextEdit panes, offscreen, Qt 6.4.2,
// generated logs of about 36 bytes a line), peak RSS over Load, Convert and
// Save:
//     32 MiB:  784 MiB      64 MiB: 1540 MiB (another seed: 1570 MiB)
//     80 MiB: 1918 MiB      96 MiB: 2297 MiB
// The panes cost about 430 bytes a line on top of the text, so the figure
// holds for logs and not for files of very short lines: 16 MiB of bare line
// breaks alone take 3.6 GiB to load.
inline constexpr std::size_t kMaxPaneBytes = std::size_t{64} << 20;

// A file's bytes as pane text: every break (CR LF, LF or CR) becomes '\n'.
// Every byte is kept: nothing is cut at a NUL or within a long line.
QString FileBytesToPaneText(std::string_view bytes);

// The pane's lines as code page 932 byte text, cut by the shared line rule
// (LineSplit.h): a break at the very end makes no extra line, and a stray
// '\r' breaks a line as it would in a file.
TLineList PaneTextToLines(QStringView text);

// Output lines as pane text, every line followed by '\n'.
QString LinesToPaneText(const TLineList& lines);

// The output pane's text for a conversion of the input pane's text.
struct TPaneConversion {
    QString Text;         // every output line followed by '\n'
    bool NoData = false;  // the input had no lines; Text holds only the notice
};

// Converts the input pane's text with the shared engine in one pass over its
// code page 932 bytes: the same lines ConvertLog gives for PaneTextToLines,
// without a copy of every line on the way in and out (about half the time of
// going through line lists on a 10 MB log).
TPaneConversion ConvertPaneText(QStringView input, const TConvertOptions& options);

// Pane text as file bytes: code page 932, every '\n' written as CR LF.
std::string PaneTextToFileBytes(QStringView text);
