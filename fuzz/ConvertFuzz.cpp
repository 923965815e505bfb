// Fuzz target for the conversion and the line cutting. The first three bytes
// choose the options and the size of the pieces for the streaming path; the
// rest is the log. Every property aborts when it fails, so that libFuzzer
// reports the input:
//   - one output line per message line, each ending with the separator and
//     that message line; the notice alone when there is no line;
//   - the same result twice;
//   - the name width measured over the whole text, at once and in pieces,
//     equals the width measured line by line;
//   - ConvertLog over SplitLines agrees, byte for byte, with the driver's
//     conversion of the whole text and of the text in pieces, and the
//     counting output counts what is written; in pieces, so does an output
//     that copies 64 bytes at a time, with LF after each line;
//   - SplitLines joined with "\n" gives the text back when it has only LF
//     breaks and no break at the end;
//   - all of the above for the text read as UTF-8 (bit 3 of the first byte);
//   - read as code page 932, when the text and its result are valid code
//     page 932 and the rules split no character (a marker matched from a
//     character's second byte, a kept time field that starts at one), the
//     text's UTF-8 form gives the UTF-8 form of the result.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "conversion/LogStream.h"
#include "conversion/NameWidth.h"
#include "encoding/Transcode.h"
#include "tests/support/CharacterSplits.h"
#include "tests/support/PieceCopyingOut.h"

namespace {

void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

std::string Saved(const TLineList& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    TConvertOptions options;
    options.DropTime = (data[0] & 1) != 0;
    options.ShortenNames = (data[0] & 2) != 0;
    options.TabSeparator = (data[0] & 4) != 0;
    options.WidthIndex = data[1] % 21 - 1;  // -1 (no entry) to 19 (entry "20")
    options.Encoding = (data[0] & 8) != 0 ? TEncoding::Utf8 : TEncoding::Cp932;
    const TEncoding encoding = options.Encoding;
    const std::size_t piece = 1 + data[2];
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

    const TLineList lines = SplitLines(text);
    const TConvertResult result = ConvertLog(lines, options);

    if (lines.empty()) {
        Require(result.NoData && result.Lines == TLineList{std::string(NoDataNotice(encoding))}, "notice for no lines");
    } else {
        Require(!result.NoData, "NoData only without lines");
        const char separator = options.TabSeparator ? '\t' : ' ';
        std::size_t out = 0;
        for (const std::string& line : lines) {
            if (!IsMessageLine(line)) continue;
            Require(out < result.Lines.size(), "an output line for every message line");
            const std::string& converted = result.Lines[out++];
            Require(converted.size() > line.size() && converted.ends_with(line) &&
                        converted[converted.size() - line.size() - 1] == separator,
                    "output line ends with the separator and its message line");
        }
        Require(out == result.Lines.size(), "no output line without a message line");
    }

    std::size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, MeasureLine(line, encoding));
    Require(MeasureNameWidth(text, encoding) == width, "name width of the whole text agrees with the line-by-line one");
    TNameWidthMeasure measure(encoding);
    for (std::size_t at = 0; at < text.size(); at += piece) measure.Take(std::string_view(text).substr(at, piece));
    Require(measure.Finish() == width, "name width measured in pieces agrees with the line-by-line one");

    const TConvertResult again = ConvertLog(lines, options);
    Require(again.Lines == result.Lines && again.NoData == result.NoData, "same result twice");

    const std::string expected = Saved(result.Lines);
    std::string whole;
    TStringOut wholeOut{whole};
    Require(ConvertText(text, options, kCrLf, wholeOut).NoData == result.NoData, "NoData of the whole text");
    Require(whole == expected, "conversion of the whole text agrees with ConvertLog");

    TCountOut count;
    (void)ConvertText(text, options, kCrLf, count);
    Require(count.Bytes == expected.size() && count.Lines == result.Lines.size(), "the count is what is written");

    std::string pieces;
    TStringOut piecesOut{pieces};
    TLogStream stream(options, width, kCrLf, piecesOut);
    for (std::size_t at = 0; at < text.size(); at += piece) stream.Take(std::string_view(text).substr(at, piece));
    Require(stream.Finish().ReadBackError == 0, "no reading back without a TReadBack");
    Require(pieces == expected, "conversion in pieces agrees with ConvertLog");

    // Pieces again, into an output that copies 64 bytes at a time, with LF
    // after each line: a line that goes out with its own break must bring
    // the right one.
    std::string expectedLf;
    for (const std::string& line : result.Lines) expectedLf.append(line).push_back('\n');
    std::string quick;
    TPieceCopyingOut quickOut{quick};
    TLogStream quickStream(options, width, kLf, quickOut);
    for (std::size_t at = 0; at < text.size(); at += piece) quickStream.Take(std::string(text, at, piece));
    (void)quickStream.Finish();
    Require(quick == expectedLf, "conversion in pieces with LF breaks and 64-byte copies agrees with ConvertLog");

    if (encoding == TEncoding::Cp932 && !SplitsACharacter(lines, options.DropTime)) {
        const TTranscoded utf8Text = TranscodeCp932ToUtf8(text);
        const TTranscoded utf8Result = TranscodeCp932ToUtf8(expected);
        if (utf8Text.Replaced == 0 && utf8Result.Replaced == 0) {
            TConvertOptions utf8 = options;
            utf8.Encoding = TEncoding::Utf8;
            std::string converted;
            TStringOut convertedOut{converted};
            (void)ConvertText(utf8Text.Bytes, utf8, kCrLf, convertedOut);
            Require(converted == utf8Result.Bytes, "the UTF-8 form of a log gives the UTF-8 form of its result");
        }
    }

    if (text.find('\r') == std::string::npos && !text.ends_with('\n')) {
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += lines[i];
        }
        Require(joined == text, "LF-only lines join back into the text");
    }
    return 0;
}
