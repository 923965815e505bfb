// Convert for the window: the input pane's bytes, in the log's encoding
// (options.Encoding), through the conversion engine into the output pane's
// text and the bytes Save writes, in the same encoding.
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ConvertLog.h"

// The size of a conversion's output, known before it is built.
struct TOutputSize {
    std::size_t Bytes = 0;  // in file form: every line followed by CR LF
    std::size_t Lines = 0;
    std::size_t PrefixBytes = 0;  // of the name columns and separators alone
    std::size_t LongestLine = 0;  // bytes of the longest line, without its break
    bool NoData = false;          // the input had no lines
};

// Counts the output of converting input without building it: the engine's
// width pass and one walk over the lines, adding up each line's prefix,
// separator and text.
TOutputSize MeasureConversion(std::string_view input, const TConvertOptions& options);

// The output pane's text for a conversion and the bytes Save writes for it.
struct TPaneConversion {
    QString Text;                              // every output line followed by '\n'
    std::shared_ptr<const std::string> Bytes;  // every output line followed by CR LF
    bool NoData = false;                       // the input had no lines; only the notice
};

// Converts the input pane's bytes (a loaded file as it was read, or the
// pane's text encoded) with the shared engine in one pass: the same lines as
// ConvertLog over the lines cut by the shared line rule, and the same bytes
// as the command-line converter writes.
// size is what MeasureConversion gave for the same input and options.
TPaneConversion ConvertPaneBytes(std::string_view input, const TConvertOptions& options, const TOutputSize& size);
TPaneConversion ConvertPaneBytes(std::string_view input, const TConvertOptions& options);

// The same for text typed or pasted into the input pane.
TPaneConversion ConvertPaneText(QStringView input, const TConvertOptions& options);
