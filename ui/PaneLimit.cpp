#include "PaneLimit.h"

#include <algorithm>
#include <cstdint>

#include "LineSplit.h"

namespace {

// Rounded up from the measurements in PaneLimit.h.
constexpr std::size_t kBytesPerUnit = 6;
constexpr std::size_t kBytesPerLine = 160;
constexpr std::size_t kLayoutBytesPerUnit = 48;
// Lines that can be shown at once in a pane, each laid out whole.
constexpr std::size_t kShownLines = 40;

// Saturating: a model of a text too large to hold must still say so.
std::size_t Add(std::size_t a, std::size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }
std::size_t Mul(std::size_t a, std::size_t b) { return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b; }

}  // namespace

TTextSize SizeOfText(QStringView text) {
    TTextSize size;
    size.Units = static_cast<std::size_t>(text.size());
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype stop = end < 0 ? text.size() : end;
        size.Longest = std::max(size.Longest, static_cast<std::size_t>(stop - start));
        ++size.Lines;
        if (end < 0) break;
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
    if (encoding == TEncoding::Utf8)
        return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x80 || byte > 0xBF;
        }));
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

std::size_t PaneBytes(const TTextSize& text) {
    const std::size_t laidOut = std::min(text.Units, Mul(kShownLines, text.Longest));
    return Add(Add(Mul(kBytesPerUnit, text.Units), Mul(kBytesPerLine, text.Lines)), Mul(kLayoutBytesPerUnit, laidOut));
}

namespace {

std::size_t Base(const TWindowMemory& window, bool withInput, bool withOutput) {
    std::size_t bytes = kWindowBaseBytes;
    if (withInput) bytes = Add(Add(bytes, PaneBytes(window.Input)), window.InputKept);
    if (withOutput) bytes = Add(Add(bytes, PaneBytes(window.Output)), window.OutputKept);
    return bytes;
}

}  // namespace

std::size_t LoadPeak(const TWindowMemory& window, std::size_t fileBytes, const TTextSize& text) {
    return Add(Add(Base(window, false, true), fileBytes), PaneBytes(text));
}

std::size_t ConvertPeak(const TWindowMemory& window, std::size_t inputBytes, bool inputEncoded, std::size_t outputBytes,
                        const TTextSize& output) {
    std::size_t peak = Base(window, true, false);
    if (inputEncoded) peak = Add(Add(peak, inputBytes), Mul(2, window.Input.Units));
    peak = Add(Add(peak, outputBytes), PaneBytes(output));
    return Add(peak, Mul(4, output.Units));  // the selection's text and the clipboard's
}

std::size_t PastePeak(const TWindowMemory& window, const TTextSize& pasted) {
    TTextSize input = window.Input;
    input.Units = Add(input.Units, pasted.Units);
    input.Lines = Add(input.Lines, pasted.Lines);
    input.Longest = std::max(input.Longest, pasted.Longest);
    return Add(Add(Base(window, false, true), PaneBytes(input)), Mul(4, pasted.Units));
}
