// The conversion loop of the command line: a whole text in, the bytes the
// window would save out.
#pragma once

#include <string_view>

#include "ConvertLog.h"
#include "LineSplit.h"

inline constexpr std::string_view kCrLf{"\r\n", 2};

// Cuts text into lines with the panes' rule, converts them with the shared
// engine and appends every output line followed by CR LF to out (anything
// with Append(std::string_view) and Append(char)). A text with no lines gives
// the no-data notice, as a conversion of an empty pane does.
template <class Out>
void ConvertText(std::string_view text, const TConvertOptions& options, Out& out) {
    // ForEachLine yields no line exactly when the text is empty.
    if (text.empty()) {
        out.Append(kNoDataNotice);
        out.Append(kCrLf);
        return;
    }
    LogConverter converter(options);
    if (converter.NeedsMeasure())
        ForEachLine(text, [&converter](std::string_view line) { converter.Measure(line); });
    converter.Start();
    auto write = [&out](std::string_view prefix, char separator, std::string_view line) {
        out.Append(prefix);
        out.Append(separator);
        out.Append(line);
        out.Append(kCrLf);
    };
    ForEachLine(text, [&converter, &write](std::string_view line) { converter.Feed(line, write); });
}
