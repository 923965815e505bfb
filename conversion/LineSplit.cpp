#include "LineSplit.h"

TLineList SplitLines(std::string_view text) {
    TLineList lines;
    ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}
