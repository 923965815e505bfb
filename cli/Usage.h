// The converter's answers about itself, in the user's language: --help made
// from the option table, --version, and the one line a usage error gives.
#pragma once

#include <string>

#include "cli/Arguments.h"
#include "cli/OptionTable.h"

// The full --help text, ending with a line break.
std::string HelpText();

// The --version text, ending with a line break.
std::string VersionText();

// What is wrong, in one line without its break, for "mirelo-log-convert: ...".
std::string UsageProblemText(const TUsageProblem& problem);

// The line that follows a usage error, pointing to --help (without its break).
std::string MoreHelpText();

// How an option is written in --help: "-w, --width=N" or "    --encoding=E".
std::string OptionSyntax(const TOptionSpec& option);
