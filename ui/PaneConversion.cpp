#include "PaneConversion.h"

#include "LogStream.h"
#include "PaneText.h"

namespace {

// Counts the output as the driver writes it. The driver announces each line's
// size (StartLine) and hands a message line's own text over as a piece of the
// input (AppendPiece); what comes before it is the name column and separator.
struct TSizeOut {
    TOutputSize& Size;
    std::size_t lineSize = 0;
    bool textSeen = true;

    void StartLine(std::size_t size) {
        Close();
        lineSize = size;
        textSeen = false;
        if (size > Size.LongestLine) Size.LongestLine = size;
    }
    void Append(std::string_view bytes) { Size.Bytes += bytes.size(); }
    void Append(char) { ++Size.Bytes; }
    void AppendPiece(std::string_view text, std::size_t) {
        Size.Bytes += text.size();
        Size.PrefixBytes += lineSize - text.size();
        textSeen = true;
    }
    void EndLine(std::string_view lineEnd) {
        Size.Bytes += lineEnd.size();
        ++Size.Lines;
    }
    // A line whose text came otherwise counts whole as prefix: the model
    // then errs on the side of more memory.
    void Close() {
        if (!textSeen) Size.PrefixBytes += lineSize;
        textSeen = true;
    }
};

}  // namespace

TOutputSize MeasureConversion(std::string_view input, const TConvertOptions& options) {
    TOutputSize size;
    TSizeOut out{size};
    size.NoData = ConvertText(input, options, kCrLf, out).NoData;
    out.Close();
    if (size.NoData) size.PrefixBytes = 0;  // the notice is all text
    return size;
}

TPaneConversion ConvertPaneBytes(std::string_view input, const TConvertOptions& options, const TOutputSize& size) {
    TPaneConversion result;
    auto bytes = std::make_shared<std::string>();
    bytes->reserve(size.Bytes);  // built in place, never copied as it grows
    TStringOut out{*bytes};
    result.NoData = ConvertText(input, options, kCrLf, out).NoData;
    // The output lines hold no CR or LF and no character of either encoding
    // has a CR or LF byte in it, so decoding the whole output with its breaks
    // translated gives each line's own text followed by '\n'.
    result.Text = DecodePaneText(*bytes, options.Encoding, TLineBreaks::Translate);
    result.Bytes = std::move(bytes);
    return result;
}

TPaneConversion ConvertPaneBytes(std::string_view input, const TConvertOptions& options) {
    return ConvertPaneBytes(input, options, MeasureConversion(input, options));
}

TPaneConversion ConvertPaneText(QStringView input, const TConvertOptions& options) {
    return ConvertPaneBytes(EncodePaneText(input, options.Encoding, TLineBreaks::Keep), options);
}
