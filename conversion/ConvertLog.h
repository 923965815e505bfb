// The conversion of a list of lines, for a caller that holds lines rather
// than a text: the rules (LogConverter.h) driven by TLogStream line by line.
#pragma once

#include "conversion/LineSplit.h"
#include "conversion/LogConverter.h"

struct [[nodiscard]] TConvertResult {
    TLineList Lines;
    bool NoData = false;  // the input had no lines; Lines holds only the notice
};

// The conversion of a whole list of lines under the given options.
// Pure: the same input and options always give the same result.
TConvertResult ConvertLog(const TLineList& input, const TConvertOptions& options);
