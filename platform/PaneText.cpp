#include "PaneText.h"

#include "Cp932Codec.h"
#include "LineSplit.h"
#include "NameWidth.h"

QString FileBytesToPaneText(std::string_view bytes) {
    return DecodeCp932(bytes, TLineBreaks::Translate);
}

TLineList PaneTextToLines(QStringView text) {
    // Encoding first and cutting the bytes keeps one line rule for panes and
    // files alike; the lines must be copies anyway, as the list owns them.
    const std::string bytes = EncodeCp932(text);
    TLineList lines;
    lines.reserve(static_cast<std::size_t>(text.count(u'\n')) + 1);
    ForEachLine(bytes, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

QString LinesToPaneText(const TLineList& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size();
    // Decoded straight into one string with room for the worst case; pages
    // past what is written are never touched.
    QString text(static_cast<qsizetype>(MaxDecodedUnits(bytes) + lines.size()), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    for (const std::string& line : lines) {
        out = DecodeCp932To(line, out);
        *out++ = u'\n';
    }
    text.resize(out - begin);
    return text;
}

TPaneConversion ConvertPaneText(QStringView input, const TConvertOptions& options) {
    const std::string bytes = EncodeCp932(input);
    TPaneConversion result;
    if (bytes.empty()) {  // the only text that has no lines
        result.NoData = true;
        result.Text = DecodeCp932(kNoDataNotice) + u'\n';
        return result;
    }
    LogConverter converter(options);
    if (converter.NeedsMeasure()) converter.TakeMeasuredWidth(MeasureNameWidth(bytes));
    converter.Start();
    // The output lines hold no break, so decoding them joined by '\n' in one
    // go gives the same text as decoding line by line: no code pairs a byte
    // with '\n'.
    std::string output;
    output.reserve(bytes.size() + bytes.size() / 2);
    ForEachLine(bytes, [&](std::string_view line) {
        converter.Feed(line, [&output](std::string_view prefix, char separator, std::string_view text) {
            output.append(prefix).append(1, separator).append(text).append(1, '\n');
        });
    });
    result.Text = DecodeCp932(output);
    return result;
}

std::string PaneTextToFileBytes(QStringView text) {
    return EncodeCp932(text, TLineBreaks::Translate);
}
