// How much text a view's panes may take: a model of the memory a command will
// need, so that a Load, a paste or a Convert that would take the window past
// its budget is refused before it changes anything.
//
// The default costs were measured with bench/pane_limit on the Qt window's
// own panes (shown, offscreen, Qt 6.4.2; the text set with setPlainText while
// the string handed to it is still alive), memory per line and per UTF-16
// unit of the text:
//     bare breaks          112 a line    (1 Mi lines)
//     " \n" lines          149 a line    (1 Mi lines)
//     generated log        251 a line    (0.78 Mi lines of 27 units)
//     one long line         45 a unit at the peak while it is laid out,
//                           10 a unit after
// A line costs far more than its characters: the pane's text document holds
// a block for every line. A line that is shown is laid out whole, so the longest lines
// count again. The defaults round these up: 160 a line, 6 a unit, and 48 a
// unit for the longest line as if 40 lines that long were shown. Another
// toolkit measures its own controls and passes its costs to TDocument.
//
// A view may also have a pane that keeps a text as bytes and lays out only
// the lines in view (TTextLines): it costs the bytes the document holds
// anyway and an index of 16 bytes every 4096 lines or 64 KiB. Past SmallPaneMaxBytes
// (or SmallPaneMaxLines) a text goes there instead of being laid out, and the window may then take
// up to KeptBudget, enough for a log of a gigabyte, its output and the
// window itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "encoding/Encoding.h"

// What a shown pane and the window cost, and the most memory a command may
// take the window to.
struct TPaneCosts {
    std::size_t BytesPerUnit = 6;
    std::size_t BytesPerLine = 160;
    std::size_t LayoutBytesPerUnit = 48;  // a unit of a line that is shown, laid out
    std::size_t ShownLines = 40;          // lines that can be shown at once, each laid out whole
    // The window itself with empty panes, its pictures and fonts loaded
    // (measured: about 90 MiB), with room to spare.
    std::size_t WindowBytes = std::size_t{160} << 20;
    std::size_t Budget = std::size_t{2} << 30;
    // A text whose laid-out pane would cost more than this is kept as bytes
    // instead, when the view has a pane for that; the most means it has none.
    std::size_t SmallPaneMaxBytes = SIZE_MAX;
    // So is a text of more lines than this, when the view has that pane: a
    // pane lays out every line, and its time goes mostly by lines (some
    // 1.5 us a line against 25 ns a character in the Qt window's), which the
    // memory above weighs less.
    std::size_t SmallPaneMaxLines = SIZE_MAX;
    // A paste into such a pane is laid out up to this many bytes of pane,
    // however many lines; 0: exactly what Load lays out. A paste has no file
    // to be kept from, so a view may let it take more than Load does.
    std::size_t PasteMaxBytes = 0;
    // The most memory a command may take the window to when the text it
    // makes is kept as bytes.
    std::size_t KeptBudget = std::size_t{3} << 30;
};

// The size of a text as a pane holds it.
struct TTextSize {
    std::size_t Units = 0;  // UTF-16 units, line breaks included
    std::size_t Lines = 0;
    std::size_t Longest = 0;  // units of the longest line, its break not counted
};

// The size of a view's text: lines end at '\n' (a CR before it belongs to
// the break).
TTextSize SizeOfText(std::u16string_view text);

// The least a file's bytes can come to as pane text, counted from the bytes
// alone so that a file far too large is refused before its text is made.
// Never more than SizeOfText gives for the decoded text: a code page 932
// character of two bytes is one unit, and so is a UTF-8 character of two or
// three bytes (the model counts units, so a UTF-8 log of the same text
// costs the same per character; only its bytes are more); every other byte
// that is not a UTF-8 continuation byte is at least one.
TTextSize LeastSizeOfFile(std::string_view bytes, TEncoding encoding);

// What a shown pane holding text of this size takes, the text handed to it
// included.
std::size_t PaneBytes(const TTextSize& text, const TPaneCosts& costs = {});

// Whether a text of this size is laid out in a pane that lays out every line
// (within SmallPaneMaxBytes and SmallPaneMaxLines) rather than kept as bytes.
bool LaysOutInSmallPane(const TTextSize& text, const TPaneCosts& costs = {});

// The window's memory as the commands see it before they start.
struct TWindowMemory {
    TTextSize Input;             // the input pane
    TTextSize Output;            // the output pane
    std::size_t InputHeld = 0;   // bytes held with the input pane's text, and its index
    std::size_t OutputHeld = 0;  // bytes held with the output pane's text, and its index
};

// What a pane that keeps its text as bytes costs beyond them: its index.
std::size_t KeptIndexBytes(std::size_t lines, std::size_t bytes);

// Peak of a Load whose text is kept as bytes: the file's bytes as read, the
// bytes held (when they are another copy: a UTF-16 log is held as UTF-8)
// and the index; the output pane stays.
std::size_t KeptLoadPeak(const TWindowMemory& window, std::size_t fileBytes, std::size_t copiedBytes, std::size_t lines,
                         const TPaneCosts& costs = {});

// Peak of a Convert whose output is kept as bytes: as ConvertPeak, with the
// output's bytes and index instead of its text. A copy to the clipboard is
// checked when it is asked for.
std::size_t KeptConvertPeak(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded,
                            std::size_t outputBytes, std::size_t outputLines, const TPaneCosts& costs = {});

// Peak of Load: the file's bytes (as read), held, and its text in the input
// pane, which was emptied first; the output pane stays.
std::size_t LoadPeak(const TWindowMemory& window, std::size_t fileBytes, const TTextSize& text,
                     const TPaneCosts& costs = {});

// Peak of Convert: inputBytes (the held bytes, or the encoded text beside a
// copy of the pane's text) stay while the output's bytes and text are made
// beside the output pane as it was, and then set in the output pane in its
// place. Once shown, the output is counted twice more: a copy of all of it
// to the clipboard may follow.
std::size_t ConvertPeak(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded, std::size_t outputBytes,
                        const TTextSize& output, const TPaneCosts& costs = {});

// Peak of a paste into the input pane: its text grows by the pasted text,
// which is held twice on the way (the clipboard's copy and the one inserted).
std::size_t PastePeak(const TWindowMemory& window, const TTextSize& pasted, const TPaneCosts& costs = {});

// Peak of a copy of `bytes` of a kept pane's text to the clipboard: the
// text made from them (at most two UTF-16 units a byte, of which only the
// units written take memory: counted as two bytes a byte) and the
// clipboard's own copies of it (as much again).
std::size_t CopyPeak(const TWindowMemory& window, std::size_t bytes, const TPaneCosts& costs = {});

inline bool FitsInBudget(std::size_t peak, const TPaneCosts& costs = {}) { return peak <= costs.Budget; }

// Whether the view has a pane that keeps a text too large to lay out as
// bytes (SmallPaneMaxBytes set).
inline bool KeepsBigTexts(const TPaneCosts& costs) noexcept { return costs.SmallPaneMaxBytes != SIZE_MAX; }

// Whether a Load of a file of fileBytes whose text is `text` lays the text
// out in the input pane: within the small pane's size and the budget.
bool LoadLaysOut(const TWindowMemory& window, std::size_t fileBytes, const TTextSize& text,
                 const TPaneCosts& costs = {});

// What a Convert's output has come to so far, as the engine writes it.
struct TOutputSize {
    std::size_t Bytes = 0;  // every line followed by CR LF
    std::size_t Lines = 0;
    std::size_t PrefixBytes = 0;  // of the name columns and separators alone
    std::size_t LongestLine = 0;  // bytes of the longest line, without its break
};

// The memory model of one Convert, priced from its output's size: while the
// engine runs (every count only grows, so an output that no longer fits is
// stopped there) and once it is done (whether it is shown or kept as bytes).
class TConvertMemory {
public:
    // inputBytes: what the engine converts; inputEncoded: those bytes were
    // encoded from the input pane's text (they stand beside it); breakUnits:
    // the UTF-16 units of the view's line break.
    TConvertMemory(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded, std::size_t breakUnits,
                   const TPaneCosts& costs);

    // The output's text in the pane: each message line's own text as it was
    // in the input pane, behind its prefix (counted a unit a byte), and a
    // break; with no data, the notice alone.
    TTextSize OutputText(const TOutputSize& size, bool noData) const;
    // The peak of the Convert with that output shown (ConvertPeak).
    std::size_t ShownPeak(const TOutputSize& size, bool noData) const;
    // Whether that output is shown: laid out in a small pane, within budget.
    bool Shows(const TOutputSize& size, bool noData) const;
    // Whether that output fits kept as bytes: the output costs its bytes and
    // index, not its text, within the budget for kept texts (KeptConvertPeak).
    bool FitsKept(const TOutputSize& size) const;
    // While the output is built: whether the output so far fits, shown
    // within budget or kept as bytes.
    bool FitsSoFar(const TOutputSize& size) const;

private:
    TWindowMemory window_;
    std::size_t inputBytes_;
    bool inputEncoded_;
    std::size_t breakUnits_;
    TPaneCosts costs_;
};
