// The conversion loop of the command line: the input's bytes in, the bytes
// the window would save out.
#pragma once

#include <string_view>

#include "ConvertLog.h"
#include "LineSplit.h"
#include "NameWidth.h"

inline constexpr std::string_view kCrLf{"\r\n", 2};

// Converts a text while it is being read, so that each piece is cut and
// converted while it is still in the processor's cache. Lines are cut with
// the panes' rule and converted with the shared engine; every output line is
// appended to out (anything with Append(std::string_view) and Append(char))
// followed by CR LF. A text with no lines gives the no-data notice, as a
// conversion of an empty pane does.
//
// With a measured width (names not shortened) the arriving text is only
// measured, without cutting it into lines; the output is made in a second
// pass when the text is complete.
template <class Out>
class TStreamConversion {
public:
    TStreamConversion(const TConvertOptions& options, Out& out) : converter_(options), out_(out) {
        if (!converter_.NeedsMeasure()) converter_.Start();
    }

    // Call whenever the text has grown; textSoFar starts with the same bytes
    // as the last call's (it may have moved).
    void Take(std::string_view textSoFar) {
        textEnd_ = textSoFar.data() + textSoFar.size();
        if (converter_.NeedsMeasure())
            measure_.Take(textSoFar);
        else
            cutter_.Take(textSoFar, [this](std::string_view line) { Convert(line); });
    }

    // Call once, with the whole text.
    void Finish(std::string_view text) {
        textEnd_ = text.data() + text.size();
        // The cutter yields no line exactly when the text is empty.
        if (text.empty()) {
            out_.Append(kNoDataNotice);
            out_.Append(kCrLf);
            return;
        }
        if (converter_.NeedsMeasure()) {
            converter_.TakeMeasuredWidth(measure_.Finish(text));
            converter_.Start();
            ForEachLine(text, [this](std::string_view line) { Convert(line); });
        } else {
            cutter_.Finish(text, [this](std::string_view line) { Convert(line); });
        }
    }

private:
    void Convert(std::string_view line) {
        converter_.Feed(line, [this](std::string_view prefix, char separator, std::string_view text) {
            out_.Append(prefix);
            out_.Append(separator);
            if constexpr (requires { out_.AppendPiece(text, std::size_t{}); })
                out_.AppendPiece(text, static_cast<std::size_t>(textEnd_ - text.data()));
            else
                out_.Append(text);
            out_.Append(kCrLf);
        });
    }

    LogConverter converter_;
    TLineCutter cutter_;
    TNameWidthMeasure measure_;
    const char* textEnd_ = nullptr;  // the end of the text the lines come from
    Out& out_;
};

// Converts a complete text in one go.
template <class Out>
void ConvertText(std::string_view text, const TConvertOptions& options, Out& out) {
    TStreamConversion<Out>(options, out).Finish(text);
}
