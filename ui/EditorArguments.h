// The window's command line: one file to load at start, or a question
// (--help, --version) answered on standard output without opening a window.
//
// It is read twice. Before the application object exists, only the questions
// are looked for, so that they need no display and Qt's own options (which
// only the application object knows and removes) do not get in the way. After
// the application object has taken its options, the rest must be at most one
// file name.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct TEditorCommandLine {
    enum class TAction { Open, Help, Version, BadUsage };

    TAction Action = TAction::Open;
    std::string File;     // with Open: the file to load at start, empty for none
    std::string Problem;  // with BadUsage: what is wrong, for the user
};

// The question asked among the arguments that follow the program name, if
// any: Help or Version, else Open. Arguments after "--" are file names.
TEditorCommandLine::TAction QuestionAsked(std::span<const std::string_view> args);

// Parses the arguments that follow the program name, once Qt's own options
// have been taken out.
TEditorCommandLine ParseEditorArguments(std::span<const std::string_view> args);

// The usage text, ending with a line break (UTF-8).
extern const std::string_view kEditorUsage;
