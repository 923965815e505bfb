// The converter's options, written once: each row holds an option's names,
// its words and its effect, and the parser, --help, the manual page's
// OPTIONS section, the shell completion and the options table of
// docs/command-line.md are all made from this table. Adding an option is
// adding a row.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct TCommandLine;

enum class TOptionId {
    KeepTime,
    Width,
    NoShorten,
    Space,
    Encoding,
    OutputEncoding,
    Output,
    OutputDir,
    Jobs,
    Help,
    Version
};

struct TOptionSpec {
    TOptionId Id;
    const char* Long;   // without the leading "--"
    char Short;         // 0: none
    const char* Value;  // the value's placeholder ("N"); nullptr: takes none
    // The usage error for a missing or wrong value ("--width needs a number
    // from 0 to 20"); English, translated when shown. nullptr with no value.
    const char* Wanted;
    const char* Help;  // one line of --help, English, translated when shown
    // The manual's and the documentation's longer English text; empty: the
    // help line says it all.
    const char* Details;
    const char* Window;  // the window's counterpart, for the documentation
    // The values shell completion offers, separated by spaces; "FILE": a
    // file name; nullptr with no value.
    std::string (*Choices)();
    // Applies the option with its value ("" when it takes none) to the
    // command line; false when the value is not one it takes.
    bool (*Apply)(TCommandLine& line, std::string_view value);
};

// In the order --help lists them.
std::span<const TOptionSpec> OptionTable();

const TOptionSpec& OptionSpec(TOptionId id);

// The text --help prints between the usage line and the options: English,
// translated when shown, one paragraph per entry.
std::span<const char* const> HelpIntroduction();

// The paragraph --help ends with and the manual states: how an option given
// more than once counts.
extern const char* const kRepeatedOptionsRule;
