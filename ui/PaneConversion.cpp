#include "PaneConversion.h"

#include "Cp932Codec.h"
#include "LineSplit.h"
#include "NameWidth.h"

namespace {

// Runs the engine over input, giving sink every output line in pieces.
template <class Sink>
void RunConversion(std::string_view input, const TConvertOptions& options, Sink&& sink) {
    LogConverter converter(options);
    if (converter.NeedsMeasure()) converter.TakeMeasuredWidth(MeasureNameWidth(input));
    converter.Start();
    ForEachLine(input, [&](std::string_view line) { converter.Feed(line, sink); });
}

}  // namespace

TOutputSize MeasureConversion(std::string_view input, const TConvertOptions& options) {
    TOutputSize size;
    if (input.empty()) {  // the only text that has no lines
        size.NoData = true;
        size.Bytes = kNoDataNotice.size() + 2;
        size.Lines = 1;
        size.LongestLine = kNoDataNotice.size();
        return size;
    }
    RunConversion(input, options, [&size](std::string_view prefix, char, std::string_view text) {
        const std::size_t line = prefix.size() + 1 + text.size();
        size.PrefixBytes += prefix.size() + 1;
        size.Bytes += line + 2;
        if (line > size.LongestLine) size.LongestLine = line;
        ++size.Lines;
    });
    return size;
}

TPaneConversion ConvertPaneBytes(std::string_view input, const TConvertOptions& options,
                                 const TOutputSize& size) {
    TPaneConversion result;
    auto bytes = std::make_shared<std::string>();
    if (input.empty()) {
        result.NoData = true;
        bytes->append(kNoDataNotice).append("\r\n");
    } else {
        bytes->reserve(size.Bytes);  // built in place, never copied as it grows
        RunConversion(input, options, [&out = *bytes](std::string_view prefix, char separator, std::string_view text) {
            out.append(prefix).append(1, separator).append(text).append("\r\n");
        });
    }
    // The output lines hold no CR or LF and no code pairs a byte with CR, so
    // decoding the whole output with its breaks translated gives each line's
    // own text followed by '\n'.
    result.Text = DecodeCp932(*bytes, TLineBreaks::Translate);
    result.Bytes = std::move(bytes);
    return result;
}

TPaneConversion ConvertPaneBytes(std::string_view input, const TConvertOptions& options) {
    return ConvertPaneBytes(input, options, MeasureConversion(input, options));
}

TPaneConversion ConvertPaneText(QStringView input, const TConvertOptions& options) {
    return ConvertPaneBytes(EncodeCp932(input), options);
}
