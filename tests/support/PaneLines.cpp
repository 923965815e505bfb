#include "tests/support/PaneLines.h"

#include "conversion/LineSplit.h"
#include "tests/support/PaneBytes.h"

TLineList PaneTextToLines(QStringView text) {
    // Encoding first and cutting the bytes keeps one line rule for panes and
    // files alike.
    const std::string bytes = EncodeCp932(text);
    TLineList lines;
    ForEachLine(bytes, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

QString LinesToPaneText(const TLineList& lines) {
    QString text;
    for (const std::string& line : lines) text += DecodeCp932(line) + u'\n';
    return text;
}
