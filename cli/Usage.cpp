#include "Usage.h"

#include "Translate.h"

namespace {

constexpr const char* kProgram = "mirelo-log-convert";

// Where the help lines start, after the widest option syntax and a gap.
constexpr std::size_t kHelpColumn = 27;

}  // namespace

std::string OptionSyntax(const TOptionSpec& option) {
    std::string text = option.Short != 0 ? std::string("-") + option.Short + ", " : std::string("    ");
    text += "--";
    text += option.Long;
    if (option.Value != nullptr) text += std::string("=") + option.Value;
    return text;
}

std::string HelpText() {
    std::string text = Fill(Translate(N_("Usage: %s [OPTION]... [IN]")), {kProgram}) + "\n";
    for (const char* paragraph : HelpIntroduction()) text += std::string(Translate(paragraph)) + "\n";
    text += "\n";
    for (const TOptionSpec& option : OptionTable()) {
        std::string line = "  " + OptionSyntax(option);
        line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
        text += line + Translate(option.Help) + "\n";
    }
    text += "\n";
    text += std::string(Translate(kRepeatedOptionsRule)) + "\n";
    return text;
}

std::string VersionText() {
    return std::string(kProgram) + " (Mirelo Log Editor) " MIRELO_VERSION "\n" +
           Translate(N_("Copyright: The Mirelo Log Editor developers. Licence: MIT.")) + "\n";
}

std::string UsageProblemText(const TUsageProblem& problem) {
    using TKind = TUsageProblem::TKind;
    const std::string_view wanted = [&]() -> std::string_view {
        for (const TOptionSpec& option : OptionTable())
            if (problem.Option == std::string("--") + option.Long && option.Wanted != nullptr)
                return Translate(option.Wanted);
        return {};
    }();
    switch (problem.Kind) {
    case TKind::UnknownOption:
        return Fill(Translate(N_("unknown option: %s")), {problem.Option});
    case TKind::AmbiguousOption:
        return Fill(Translate(N_("option %s is ambiguous: it could be %s")), {problem.Option, problem.Value});
    case TKind::MissingValue:
        return std::string(wanted);
    case TKind::UnexpectedValue:
        return Fill(Translate(N_("%s takes no value")), {problem.Option});
    case TKind::BadValue:
        return std::string(wanted) + ": " + problem.Value;
    case TKind::SecondInput:
        return Fill(Translate(N_("only one input file can be given: %s")), {problem.Value});
    case TKind::EmptyInput:
        return Translate(N_("the input file's name is empty"));
    case TKind::OutputAndFolder:
        return Translate(N_("--output and --output-dir cannot be given together"));
    case TKind::NoInputForFolder:
        return Translate(N_("--output-dir needs at least one input file"));
    case TKind::StandardInputToFolder:
        return Translate(N_("--output-dir cannot read standard input: give the input files by name"));
    case TKind::None:
        break;
    }
    return {};
}

std::string MoreHelpText() { return Fill(Translate(N_("Try '%s --help' for more information.")), {kProgram}); }
