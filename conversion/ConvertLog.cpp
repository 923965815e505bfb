#include "conversion/ConvertLog.h"

#include <algorithm>

#include "conversion/LogStream.h"
#include "conversion/NameWidth.h"

namespace {

// Collects output lines into a list, each made at its exact size.
struct TLineListOut {
    TLineList& lines;
    void StartLine(std::size_t size) { lines.emplace_back().reserve(size); }
    void Append(std::string_view bytes) { lines.back().append(bytes); }
    void Append(char byte) { lines.back().push_back(byte); }
    void EndLine(std::string_view) {}
};

}  // namespace

TConvertResult ConvertLog(const TLineList& input, const TConvertOptions& options) {
    std::size_t width = 0;
    if (TLogConverter::NeedsMeasure(options))
        for (const std::string& line : input) width = std::max(width, MeasureLine(line, options.Encoding));
    TConvertResult result;
    // One output line per message line: sized once, the list never moves
    // its strings while it grows.
    result.Lines.reserve(static_cast<std::size_t>(
        std::count_if(input.begin(), input.end(), [](const std::string& line) { return IsMessageLine(line); })));
    TLineListOut out{result.Lines};
    TLogStream stream(options, width, {}, out);
    for (const std::string& line : input) stream.TakeLine(line);
    result.NoData = stream.Finish().NoData;
    return result;
}
