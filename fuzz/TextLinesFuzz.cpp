// Fuzz target for the line index of kept bytes (TTextLines) against the text
// a pane would hold: the whole text decoded at once (DecodeViewText, breaks
// made '\n') and cut at every '\n'. The first byte chooses the encoding
// (bit 0: UTF-8, else code page 932) and whether the bytes are also indexed
// in pieces of whole lines (bit 1), the second how many lines a piece holds;
// the rest is the text. Every property aborts when it fails, so that
// libFuzzer reports the input:
//   - as many lines as the pane's text has, each one equal to the pane's
//     line (Line, and LineBytes decoded), its offset where its bytes start;
//   - the text from the first place to the last is the pane's whole text;
//   - the longest line and the widest columns are at least what the lines
//     give (the longest exactly); past 256 lines the first and last 64 and
//     every 61st are looked up, each still found from its mark;
//   - the same lines from pieces that each end after a break.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/DocumentText.h"
#include "document/TextLines.h"

namespace {

void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

// The pane's lines: its whole text cut at every '\n'; an empty text, or one
// that ends with a break, ends with an empty line.
std::vector<std::u16string> PaneLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

void Check(const TTextLines& lines, std::string_view bytes, TEncoding encoding, const std::u16string& whole,
           const std::vector<std::u16string>& expected) {
    Require(lines.Count() == expected.size(), "as many lines as the pane's text");
    Require(lines.Bytes() == bytes.size(), "all the bytes");
    // Finding a line scans up to kLinesPerMark breaks from the mark before it:
    // past a few hundred lines, the first and last lines and a sample between
    // them are looked up (each of them still scanning from its mark), so that
    // an input of thousands of breaks is checked in milliseconds.
    const std::size_t count = expected.size();
    const auto looked = [count](std::size_t i) { return count <= 256 || i < 64 || i + 64 >= count || i % 61 == 0; };
    std::size_t longest = 0;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!looked(i)) continue;
        const std::string_view line = lines.LineBytes(i);
        Require(lines.Line(i) == expected[i], "each line is the pane's line");
        Require(DecodeViewText(line, encoding, TViewBreaks::Lf) == expected[i], "a line's bytes decode to it");
        const std::size_t offset = lines.LineOffset(i);
        Require(offset + line.size() <= bytes.size() && bytes.substr(offset, line.size()) == line,
                "a line's offset is where its bytes are");
        longest = std::max(longest, line.size());
        widest =
            std::max(widest, line.size() + 7 * static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')));
    }
    Require(lines.Text({0, 0}, lines.End()) == whole, "the text from start to end is the pane's");
    if (count <= 256) {
        Require(lines.LongestBytes() == longest, "the longest line");
        Require(lines.WidestColumns() >= widest, "at least the widest line's columns");
    } else {
        Require(lines.LongestBytes() >= longest, "at least the longest line looked up");
        Require(lines.WidestColumns() >= widest, "at least the widest line's columns");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const TEncoding encoding = (data[0] & 1) != 0 ? TEncoding::Utf8 : TEncoding::Cp932;
    const bool inPieces = (data[0] & 2) != 0;
    const std::size_t linesPerPiece = 1 + data[1] % 8;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::u16string whole = DecodeViewText(*bytes, encoding, TViewBreaks::Lf);
    const std::vector<std::u16string> expected = PaneLines(whole);
    Check(TTextLines::Of(bytes, encoding), *bytes, encoding, whole, expected);
    if (!inPieces) return 0;

    // Pieces of whole lines, as a conversion's output comes: each ends after
    // a break (never between the CR and the LF of one), the last may not.
    auto blocks = std::make_shared<TByteBlocks>();
    std::size_t start = 0;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        const char c = (*bytes)[i];
        const bool ends = c == '\n' || (c == '\r' && (i + 1 == bytes->size() || (*bytes)[i + 1] != '\n'));
        if (ends && ++breaks % linesPerPiece == 0) {
            blocks->push_back(bytes->substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < bytes->size()) blocks->push_back(bytes->substr(start));
    Check(TTextLines::Of(std::shared_ptr<const TByteBlocks>(blocks), encoding), *bytes, encoding, whole, expected);
    return 0;
}
