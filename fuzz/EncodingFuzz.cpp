// Fuzz target for the encoding library. The first two bytes choose a width
// and options and the size of the pieces; the rest is the text, read as UTF-8
// and as code page 932. Every property aborts when it fails, so that
// libFuzzer reports the input:
//   - validation gives the same answer and counts whole and in pieces, and
//     agrees with reading the text unit by unit; a text with a code page 932
//     speech marker is never UTF-8 (detection has a target of its own,
//     DetectionFuzz.cpp);
//   - reading units backwards finds the units reading forwards found;
//   - the column cut and the column tail keep whole clusters within the
//     width, and say when a 2-column character crossed it;
//   - transcoding gives the same bytes and counts whole and in pieces, and
//     writes only valid text of the output encoding;
//   - the text read as UTF-16 (both byte orders) gives the same UTF-8
//     whole and in pieces and with every set of vector kernels the
//     processor has, and that UTF-8 gives back the same UTF-16 bytes; the
//     text read as UTF-8 gives the same UTF-16 with every set of kernels;
//   - a valid code page 932 speaker line, converted by the code page 932
//     engine, gives the UTF-8 form of what the column rules give for the
//     line's UTF-8 form (a time field that the engine starts with the second
//     byte of a double-byte character has one space there in UTF-8).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ConvertLog.h"
#include "encoding/Columns.h"
#include "encoding/Cp932Tables.h"
#include "encoding/Transcode.h"
#include "encoding/Utf16Bytes.h"
#include "encoding/Utf8.h"
#include "encoding/VectorKernels.h"

namespace {

void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

unsigned UnitColumns(const TUtf8Unit& unit) { return unit.Valid ? CharColumns(unit.Char) : 1; }

std::vector<TUtf8Unit> Units(std::string_view text) {
    std::vector<TUtf8Unit> units;
    for (std::size_t at = 0; at < text.size(); at += units.back().Size) units.push_back(DecodeUtf8Unit(text, at));
    return units;
}

// The byte offsets where a cluster starts: every unit that takes columns,
// and the start of the text.
std::vector<bool> ClusterStarts(std::string_view text) {
    std::vector<bool> starts(text.size() + 1, false);
    starts[0] = true;
    starts[text.size()] = true;
    std::size_t at = 0;
    for (const TUtf8Unit& unit : Units(text)) {
        if (UnitColumns(unit) != 0) starts[at] = true;
        at += unit.Size;
    }
    return starts;
}

void CheckUtf8(std::string_view text, std::size_t width, std::size_t piece) {
    const std::vector<TUtf8Unit> units = Units(text);
    bool allValid = true;
    std::size_t columns = 0;
    for (const TUtf8Unit& unit : units) {
        allValid = allValid && unit.Valid;
        columns += UnitColumns(unit);
    }
    Require(Utf8Columns(text) == columns, "columns are the sum of the units' columns");

    std::size_t end = text.size();
    for (auto unit = units.rbegin(); unit != units.rend(); ++unit) {
        const TUtf8Unit back = DecodeUtf8UnitBefore(text, end);
        Require(back.Size == unit->Size && back.Char == unit->Char && back.Valid == unit->Valid,
                "reading backwards finds the units reading forwards found");
        end -= back.Size;
    }

    TUtf8Validator validator;
    for (std::size_t at = 0; at < text.size(); at += piece) validator.Take(text.substr(at, piece));
    Require(validator.ValidAtEnd() == allValid, "validator in pieces agrees with the units");
    std::uint64_t invalid = 0, multiByte = 0;
    for (const TUtf8Unit& unit : units) {
        invalid += !unit.Valid;
        multiByte += unit.Valid && unit.Size > 1;
    }
    Require(validator.InvalidAtEnd() == invalid && validator.MultiByteCharacters() == multiByte,
            "the validator's counts are the units' counts");
    if (FindSpeechMarker(text) != 0) Require(!allValid, "a code page 932 speech marker is never UTF-8");

    const std::vector<bool> starts = ClusterStarts(text);
    const TColumnCut cut = CutToColumns(text, width);
    Require(cut.Bytes <= text.size() && starts[cut.Bytes], "the cut falls between clusters");
    Require(cut.Columns == Utf8Columns(text.substr(0, cut.Bytes)) && cut.Columns <= width,
            "the cut keeps at most the width");
    if (cut.Bytes < text.size() && width > 0) {
        Require(cut.Columns + 1 >= width, "the cut stops only where the next cluster does not fit");
        Require(cut.Split == (cut.Columns + 1 == width), "a cut one column short is a split 2-column character");
    }
    const TColumnTail tail = LastColumns(text, width);
    const std::size_t tailColumns = Utf8Columns(text.substr(tail.From));
    Require(starts[tail.From], "the tail starts at a cluster");
    Require(tailColumns + (tail.Split ? 1 : 0) <= width, "the tail keeps at most the width");
    if (tail.From > 0) Require(tailColumns + (tail.Split ? 1 : 0) == width, "the tail stops only at the width");
}

void CheckTranscoding(std::string_view text, std::size_t piece) {
    const TTranscoded utf8 = TranscodeCp932ToUtf8(text);
    const TTranscoded cp932 = TranscodeUtf8ToCp932(text);
    TCp932ToUtf8 toUtf8;
    TUtf8ToCp932 toCp932;
    std::string utf8Pieces;
    std::string cp932Pieces;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        toUtf8.Take(text.substr(at, piece), utf8Pieces);
        toCp932.Take(text.substr(at, piece), cp932Pieces);
    }
    toUtf8.Finish(utf8Pieces);
    toCp932.Finish(cp932Pieces);
    Require(utf8Pieces == utf8.Bytes && toUtf8.Replaced() == utf8.Replaced, "to UTF-8 in pieces as whole");
    Require(cp932Pieces == cp932.Bytes && toCp932.Replaced() == cp932.Replaced, "to code page 932 in pieces as whole");
    for (const TUtf8Unit& unit : Units(utf8.Bytes)) Require(unit.Valid, "UTF-8 output is valid UTF-8");
    for (std::size_t at = 0; at < cp932.Bytes.size();) {
        const TCp932Char c = DecodeCp932Char(cp932.Bytes, at);
        Require(c.Valid, "code page 932 output is valid code page 932");
        at += c.Size;
    }
}

std::string Utf16ToUtf8(std::string_view bytes, bool big, std::size_t piece) {
    TUtf16ToUtf8 transcoder(big);
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) transcoder.Take(bytes.substr(at, piece), out);
    transcoder.Finish(out);
    return out;
}

struct TUtf16Out {
    std::string Bytes;
    std::size_t Replaced;
    bool operator==(const TUtf16Out&) const = default;
};
TUtf16Out Utf8ToUtf16(std::string_view bytes, bool big, std::size_t piece) {
    TUtf8ToUtf16 transcoder(big);
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) transcoder.Take(bytes.substr(at, piece), out);
    transcoder.Finish(out);
    return {out, transcoder.Replaced()};
}

void CheckUtf16(std::string_view text, std::size_t piece) {
    const TVectorKernels best = SupportedVectorKernels();
    for (const bool big : {false, true}) {
        const std::string utf8 = Utf16ToUtf8(text, big, text.size() + 1);
        const TUtf16Out utf16 = Utf8ToUtf16(text, big, text.size() + 1);
        for (int level = 0; level <= static_cast<int>(best); ++level) {
            const TVectorKernels before = UseVectorKernels(static_cast<TVectorKernels>(level));
            Require(Utf16ToUtf8(text, big, text.size() + 1) == utf8, "UTF-16 to UTF-8 alike with every kernel");
            Require(Utf16ToUtf8(text, big, piece) == utf8, "UTF-16 to UTF-8 in pieces as whole");
            Require(Utf8ToUtf16(text, big, text.size() + 1) == utf16, "UTF-8 to UTF-16 alike with every kernel");
            Require(Utf8ToUtf16(text, big, piece) == utf16, "UTF-8 to UTF-16 in pieces as whole");
            // An odd last byte is not a unit: it alone becomes U+FFFD.
            const std::string_view units = text.substr(0, text.size() & ~std::size_t{1});
            const TUtf16Out back = Utf8ToUtf16(Utf16ToUtf8(units, big, piece), big, piece);
            Require(back.Bytes == units && back.Replaced == 0, "UTF-16 comes back from its UTF-8 form");
            UseVectorKernels(before);
        }
    }
}

// The line, read as code page 932, is valid text and the engine finds the
// marker at a character boundary: returns that boundary (0 without marker,
// SIZE_MAX when the property does not apply).
std::size_t NameEnd(const std::string& line) {
    const std::size_t p = FindSpeechMarker(line);
    bool boundary = p == 0;
    for (std::size_t at = 0; at < line.size();) {
        if (p != 0 && at == p - 1) boundary = true;
        const TCp932Char c = DecodeCp932Char(line, at);
        if (!c.Valid) return SIZE_MAX;
        at += c.Size;
    }
    return boundary ? (p == 0 ? 0 : p - 1) : SIZE_MAX;
}

void CheckAgainstEngine(const std::string& line, const TConvertOptions& options) {
    if (line.empty() || line[0] == ' ') return;
    const std::size_t nameEnd = NameEnd(line);
    if (nameEnd == SIZE_MAX || FindSpeechMarker(line) == 0) return;
    const TConvertResult cp932 = ConvertLog({line, " x"}, options);
    std::string expected = cp932.Lines.at(0);
    if (!options.DropTime && line.size() > kTimeFieldBytes && IsLeadByteAt(line, line.size() - kTimeFieldBytes))
        expected[expected.size() - 2 - 1 - kTimeFieldBytes] = ' ';

    const TTranscoded utf8Line = TranscodeCp932ToUtf8(line);
    const std::string name = TranscodeCp932ToUtf8(line.substr(0, nameEnd)).Bytes;
    const std::size_t width = static_cast<std::size_t>(
        std::max(options.ShortenNames ? options.WidthIndex + 1 : static_cast<int>(Utf8Columns(name) + 1), 0));
    const char separator = options.TabSeparator ? '\t' : ' ';
    std::string field;
    AppendUtf8NameField(field, name, width, separator);
    if (!options.DropTime) AppendUtf8TimeField(field, utf8Line.Bytes);
    if (field.empty()) field.assign(width + (options.DropTime ? 0 : kTimeFieldBytes), ' ');
    Require(field + separator + " x" == TranscodeCp932ToUtf8(expected).Bytes,
            "UTF-8 name and time fields are the UTF-8 form of the code page 932 engine's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    TConvertOptions options;
    options.DropTime = (data[0] & 1) != 0;
    options.ShortenNames = (data[0] & 2) != 0;
    options.TabSeparator = (data[0] & 4) != 0;
    options.WidthIndex = (data[0] >> 3) % 21 - 1;  // -1 (no entry) to 19
    const std::size_t piece = 1 + data[1] % 16;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    CheckUtf8(text, static_cast<std::size_t>(options.WidthIndex + 1), piece);
    CheckTranscoding(text, piece);
    CheckUtf16(text, piece);
    CheckAgainstEngine(text, options);
    return 0;
}
