// The command line of mirelo-log-convert, parsed into what to do. The
// options and their effects come from one table (OptionTable);
// getopt_long reads them, with
// GNU's habits: unambiguous prefixes of long options, --opt=VALUE, -oFILE,
// short options together (-tn), options after file names, and "--". An
// option given more than once counts as given last. The parser reports what
// is wrong; main.cpp turns it into words.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ConvertLog.h"
#include "encoding/Encoding.h"

struct TUsageProblem {
    enum class TKind {
        None,
        UnknownOption,    // Option: as written
        AmbiguousOption,  // Option: as written; Value: the options it could be
        MissingValue,     // Option: the option's name
        UnexpectedValue,  // Option: the option's name
        BadValue,         // Option: the option's name; Value: as given
        SecondInput,      // Value: the second file name
        EmptyInput,
        OutputAndFolder,        // -o and --output-dir together
        NoInputForFolder,       // --output-dir without IN
        StandardInputToFolder,  // "-" among the IN of --output-dir
    };
    TKind Kind = TKind::None;
    std::string Option;
    std::string Value;
};

struct [[nodiscard]] TCommandLine {
    enum class TAction { Convert, Help, Version, BadUsage };

    TAction Action = TAction::Convert;
    TConvertOptions Options;  // the window's start-up options unless changed
    std::string Input;        // empty: standard input
    std::string Output;       // empty: standard output
    // With --output-dir: the folder, and every IN in the order given (Input
    // stays empty). Empty folder: one log, Input to Output.
    std::string OutputDir;
    std::vector<std::string> Inputs;
    unsigned Jobs = 0;  // --jobs; 0: one per core, at most 16
    // The input's encoding; empty ("auto"): detected from its bytes
    // (Options.Encoding is set once it is known).
    std::optional<TEncoding> Encoding;
    std::optional<TEncoding> OutputEncoding;  // empty: the input's
    TUsageProblem Problem;                    // with BadUsage: what is wrong
};

// Parses the arguments that follow the program name (UTF-8, or the system's
// bytes, as the system gives them).
TCommandLine ParseArguments(std::span<const std::string_view> args);
