// The command line of mirelo-log-convert, parsed into what to do.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ConvertLog.h"
#include "Encoding.h"

struct [[nodiscard]] TCommandLine {
    enum class TAction { Convert, Help, BadUsage };

    TAction Action = TAction::Convert;
    TConvertOptions Options;  // the window's start-up options unless changed
    std::string Input;        // empty: standard input
    std::string Output;       // empty: standard output
    // The input's encoding; empty ("auto"): detected from its bytes
    // (Options.Encoding is set once it is known).
    std::optional<TEncoding> Encoding;
    std::optional<TEncoding> OutputEncoding;  // empty: the input's
    std::string Problem;                      // with BadUsage: what is wrong, for the user
};

// Parses the arguments that follow the program name.
TCommandLine ParseArguments(std::span<const std::string_view> args);

// The usage text, ending with a line break (UTF-8).
extern const std::string_view kUsage;
