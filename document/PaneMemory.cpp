#include "document/PaneMemory.h"

#include <algorithm>
#include <cstdint>

#include "conversion/LineSplit.h"
#include "document/DocumentText.h"
#include "document/TextLines.h"

namespace {

// Saturating: a model of a text too large to hold must still say so.
std::size_t Add(std::size_t a, std::size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }
std::size_t Mul(std::size_t a, std::size_t b) { return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b; }

}  // namespace

TTextSize SizeOfText(std::u16string_view text) {
    TTextSize size;
    size.Units = text.size();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\n', start);
        std::size_t stop = end == std::u16string_view::npos ? text.size() : end;
        if (stop > start && end != std::u16string_view::npos && text[stop - 1] == u'\r') --stop;
        size.Longest = std::max(size.Longest, stop - start);
        ++size.Lines;
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    return size;
}

namespace {

// The fewest UTF-16 units a line's bytes decode to. In code page 932 a unit
// takes two bytes only for a double-byte character, which starts with a lead
// byte. In UTF-8 every character has exactly one byte that is not a
// continuation byte (0x80-0xBF) and is one unit or two; a byte that is not
// valid becomes two.
std::size_t LeastUnits(std::string_view line, TEncoding encoding) {
    switch (encoding) {
    case TEncoding::Utf16Le:  // held as UTF-8 (EngineEncoding)
    case TEncoding::Utf16Be:
    case TEncoding::Utf8:
        return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x80 || byte > 0xBF;
        }));
    case TEncoding::Cp932:
        break;
    }
    const auto leads = static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    }));
    return line.size() - std::min(leads, line.size() / 2);
}

}  // namespace

TTextSize LeastSizeOfFile(std::string_view bytes, TEncoding encoding) {
    TTextSize least;
    ForEachLine(bytes, [&](std::string_view line) {
        const std::size_t units = LeastUnits(line, encoding);
        least.Units += units;
        ++least.Lines;
        least.Longest = std::max(least.Longest, units);
    });
    return least;
}

std::size_t PaneBytes(const TTextSize& text, const TPaneCosts& costs) {
    const std::size_t laidOut = std::min(text.Units, Mul(costs.ShownLines, text.Longest));
    return Add(Add(Mul(costs.BytesPerUnit, text.Units), Mul(costs.BytesPerLine, text.Lines)),
               Mul(costs.LayoutBytesPerUnit, laidOut));
}

bool LaysOutInSmallPane(const TTextSize& text, const TPaneCosts& costs) {
    return text.Lines <= costs.SmallPaneMaxLines && PaneBytes(text, costs) <= costs.SmallPaneMaxBytes;
}

namespace {

std::size_t Base(const TWindowMemory& window, bool withInput, bool withOutput, const TPaneCosts& costs) {
    std::size_t bytes = costs.WindowBytes;
    if (withInput) bytes = Add(Add(bytes, PaneBytes(window.Input, costs)), window.InputHeld);
    if (withOutput) bytes = Add(Add(bytes, PaneBytes(window.Output, costs)), window.OutputHeld);
    return bytes;
}

}  // namespace

std::size_t LoadPeak(const TWindowMemory& window, std::size_t fileBytes, const TTextSize& text,
                     const TPaneCosts& costs) {
    return Add(Add(Base(window, false, true, costs), fileBytes), PaneBytes(text, costs));
}

std::size_t ConvertPeak(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded, std::size_t outputBytes,
                        const TTextSize& output, const TPaneCosts& costs) {
    std::size_t peak = Base(window, true, false, costs);
    if (inputEncoded) peak = Add(Add(peak, inputBytes), Mul(2, window.Input.Units));
    // While it is built, the output's bytes and text stand beside the output
    // pane as it was and its held bytes (a refused Convert must leave them);
    // once shown, the pane holds the new text instead, and a copy of all of
    // it to the clipboard may follow (the selection's text and the
    // clipboard's).
    const std::size_t building =
        Add(Add(Add(PaneBytes(window.Output, costs), window.OutputHeld), outputBytes), Mul(2, output.Units));
    const std::size_t shown = Add(Add(outputBytes, PaneBytes(output, costs)), Mul(4, output.Units));
    return Add(peak, std::max(building, shown));
}

std::size_t PastePeak(const TWindowMemory& window, const TTextSize& pasted, const TPaneCosts& costs) {
    TTextSize input = window.Input;
    input.Units = Add(input.Units, pasted.Units);
    input.Lines = Add(input.Lines, pasted.Lines);
    input.Longest = std::max(input.Longest, pasted.Longest);
    return Add(Add(Base(window, false, true, costs), PaneBytes(input, costs)), Mul(4, pasted.Units));
}

std::size_t KeptIndexBytes(std::size_t lines, std::size_t bytes) {
    // A mark (line and place) every kLinesPerMark lines or kBytesPerMark
    // bytes, the length of every line longer than that, and the pieces of
    // an output.
    const std::size_t marks = lines / TTextLines::kLinesPerMark + 2 * (bytes / TTextLines::kBytesPerMark) + 1;
    return Add(Mul(marks, 2 * sizeof(std::size_t)), std::size_t{64} << 10);
}

std::size_t KeptLoadPeak(const TWindowMemory& window, std::size_t fileBytes, std::size_t copiedBytes, std::size_t lines,
                         const TPaneCosts& costs) {
    return Add(Add(Add(Base(window, false, true, costs), fileBytes), copiedBytes), KeptIndexBytes(lines, fileBytes));
}

std::size_t KeptConvertPeak(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded,
                            std::size_t outputBytes, std::size_t outputLines, const TPaneCosts& costs) {
    std::size_t peak = Base(window, true, false, costs);
    if (inputEncoded) peak = Add(Add(peak, inputBytes), Mul(2, window.Input.Units));
    const std::size_t output = Add(outputBytes, KeptIndexBytes(outputLines, outputBytes));
    // The output pane as it was stays until the new output is made.
    return Add(Add(Add(peak, PaneBytes(window.Output, costs)), window.OutputHeld), output);
}

std::size_t CopyPeak(const TWindowMemory& window, std::size_t bytes, const TPaneCosts& costs) {
    return Add(Base(window, true, true, costs), Mul(4, bytes));
}

bool LoadLaysOut(const TWindowMemory& window, std::size_t fileBytes, const TTextSize& text, const TPaneCosts& costs) {
    return LaysOutInSmallPane(text, costs) && FitsInBudget(LoadPeak(window, fileBytes, text, costs), costs);
}

TConvertMemory::TConvertMemory(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded,
                               std::size_t breakUnits, const TPaneCosts& costs)
    : window_(window), inputBytes_(inputBytes), inputEncoded_(inputEncoded), breakUnits_(breakUnits), costs_(costs) {}

TTextSize TConvertMemory::OutputText(const TOutputSize& size, bool noData) const {
    TTextSize output;
    output.Lines = size.Lines + 1;
    // A kept input pane has no text: its units are at most its bytes.
    const std::size_t inputUnits = window_.Input.Units > 0 ? window_.Input.Units : inputBytes_;
    output.Units = noData ? size.Bytes : inputUnits + size.PrefixBytes + breakUnits_ * size.Lines;
    // Never more than the output's bytes can decode to.
    output.Units = std::min(output.Units, MaxViewUnits(size.Bytes));
    output.Longest = size.LongestLine;
    return output;
}

std::size_t TConvertMemory::ShownPeak(const TOutputSize& size, bool noData) const {
    return ConvertPeak(window_, inputBytes_, inputEncoded_, size.Bytes, OutputText(size, noData), costs_);
}

bool TConvertMemory::Shows(const TOutputSize& size, bool noData) const {
    return LaysOutInSmallPane(OutputText(size, noData), costs_) && FitsInBudget(ShownPeak(size, noData), costs_);
}

bool TConvertMemory::FitsKept(const TOutputSize& size) const {
    return KeepsBigTexts(costs_) && KeptConvertPeak(window_, inputBytes_, inputEncoded_, size.Bytes, size.Lines + 1,
                                                    costs_) <= costs_.KeptBudget;
}

bool TConvertMemory::FitsSoFar(const TOutputSize& size) const {
    return FitsInBudget(ShownPeak(size, false), costs_) || FitsKept(size);
}
