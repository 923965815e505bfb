// How much text the window's panes may take: a model of the memory a command
// will need, so that a Load, a paste or a Convert that would take the window
// past kPeakBudget is refused before it starts, with the panes as they were.
//
// Measured with bench/pane_limit (the window's own panes, shown, offscreen,
// Qt 6.4.2; the text set with setPlainText while the QString handed to it is
// still alive), memory per line and per UTF-16 unit of the text:
//     bare breaks          112 a line    (1 Mi lines)
//     " \n" lines          149 a line    (1 Mi lines)
//     generated log        251 a line    (0.78 Mi lines of 27 units)
//     one long line         45 a unit at the peak while it is laid out,
//                           10 a unit after
// A line costs far more than its characters: the document keeps a block for
// every line. A line that is shown is laid out whole, so the longest lines
// count again. The model below rounds these up: 160 a line, 6 a unit, and
// 48 a unit for the longest line as if 40 lines that long were shown.
#pragma once

#include <QStringView>

#include <cstddef>
#include <string_view>

#include "Encoding.h"

// The most memory a command may take the window to.
inline constexpr std::size_t kPeakBudget = std::size_t{2} << 30;

// The window itself with empty panes, its pictures and fonts loaded
// (measured: about 90 MiB), with room to spare.
inline constexpr std::size_t kWindowBaseBytes = std::size_t{160} << 20;

// The largest file Load reads at all. Any file this large is refused by the
// model anyway; the cap keeps reading and decoding it bounded.
inline constexpr std::size_t kMaxLoadBytes = std::size_t{160} << 20;

// The size of a text as a pane holds it.
struct TTextSize {
    std::size_t Units = 0;  // UTF-16 units, line breaks included
    std::size_t Lines = 0;
    std::size_t Longest = 0;  // units of the longest line
};

// The size of a pane's text.
TTextSize SizeOfText(QStringView text);

// The least a file's bytes can come to as pane text, counted from the bytes
// alone so that a file far too large is refused before its text is made.
// Never more than SizeOfText gives for the decoded text: a code page 932
// character of two bytes is one unit, and so is a UTF-8 character of two or
// three bytes (the model counts units, so a UTF-8 log of the same text
// costs the same per character; only its bytes are more); every other byte
// that is not a UTF-8 continuation byte is at least one.
TTextSize LeastSizeOfFile(std::string_view bytes, TEncoding encoding);

// What a shown pane holding text of this size takes, the text handed to
// setPlainText included.
std::size_t PaneBytes(const TTextSize& text);

// The window's memory as the commands see it before they start.
struct TWindowMemory {
    TTextSize Input;             // Memo1
    TTextSize Output;            // Memo2
    std::size_t InputKept = 0;   // bytes kept with Memo1's text
    std::size_t OutputKept = 0;  // bytes kept with Memo2's text
};

// Peak of Load: the file's bytes (as read, in either encoding), kept, and
// its text in Memo1, which was emptied first; Memo2 stays.
std::size_t LoadPeak(const TWindowMemory& window, std::size_t fileBytes, const TTextSize& text);

// Peak of Convert: inputBytes (the kept bytes, or the encoded text beside a
// copy of the pane's text) stay while the output's bytes and text are made
// and set in Memo2, which was emptied first. The output is counted twice
// more: a copy of all of it to the clipboard may follow.
std::size_t ConvertPeak(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded, std::size_t outputBytes,
                        const TTextSize& output);

// Peak of a paste into Memo1: its text grows by the pasted text, which is
// held twice on the way (the clipboard's copy and the one inserted).
std::size_t PastePeak(const TWindowMemory& window, const TTextSize& pasted);

inline bool FitsInBudget(std::size_t peak) { return peak <= kPeakBudget; }
