#include "cli/Usage.h"

#include <string_view>

#include "cli/Translate.h"
#include "encoding/Columns.h"

namespace {

constexpr const char* kProgram = "mirelo-log-convert";

// Where the help lines start, after the widest option syntax and a gap.
constexpr std::size_t kHelpColumn = 27;
// The widest line --help writes: a terminal of 80 columns shows it whole,
// without the cursor wrapping at the last column.
constexpr std::size_t kHelpWidth = 79;

// The places a line may break: at a space, which goes, and after a
// Japanese comma or full stop, which stay (Japanese puts no spaces between
// words).
bool BreaksAfter(std::string_view text, std::size_t end) {
    return text.substr(0, end).ends_with("\u3001") || text.substr(0, end).ends_with("\u3002");
}

// Text laid out in lines of at most kHelpWidth columns (in a terminal's
// columns: a wide character takes two), the first after first (which is
// already that wide), the others after indent spaces. A piece wider than a
// line is written whole.
std::string Wrap(std::string_view text, std::string first, std::size_t indent) {
    std::string out = std::move(first);
    std::size_t used = Utf8Columns(out);
    const std::size_t lineStart = indent;
    bool lineEmpty = used <= indent;
    while (!text.empty()) {
        // The next piece: up to a space, or past a Japanese comma or stop.
        std::size_t end = 0;
        while (end < text.size() && text[end] != ' ') {
            ++end;
            if (BreaksAfter(text, end)) break;
        }
        const std::string_view piece = text.substr(0, end);
        const bool spaced = end < text.size() && text[end] == ' ';
        text.remove_prefix(spaced ? end + 1 : end);
        const std::size_t width = Utf8Columns(piece);
        if (!lineEmpty && used + width > kHelpWidth) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += "\n" + std::string(lineStart, ' ');
            used = lineStart;
        }
        out += piece;
        used += width;
        lineEmpty = false;
        if (spaced) {
            out += ' ';
            ++used;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
}

}  // namespace

std::string OptionSyntax(const TOptionSpec& option) {
    // Four spaces stand in for "-w, ", so that the long names line up.
    std::string text = option.Short != 0 ? std::string("-") + option.Short + ", " : std::string("    ");
    text += "--";
    text += option.Long;
    if (option.Value != nullptr) text += std::string("=") + option.Value;
    return text;
}

std::string HelpText() {
    std::string text = Fill(Translate(N_("Usage: %s [OPTION]... [IN]")), {kProgram}) + "\n";
    for (const char* paragraph : HelpIntroduction()) text += Wrap(Translate(paragraph), "", 0);
    text += "\n";
    for (const TOptionSpec& option : OptionTable()) {
        std::string line = "  " + OptionSyntax(option);
        line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
        text += Wrap(Translate(option.Help), line, kHelpColumn);
    }
    text += "\n";
    text += Wrap(Translate(kRepeatedOptionsRule), "", 0);
    text += "\n";
    // Where to report a fault and to read more: the release says where
    // (MIRELO_BUG_REPORTS, MIRELO_HOMEPAGE); a copy built without them names
    // no address nobody answers.
    const std::string_view reports = MIRELO_BUG_REPORTS;
    text += reports.empty()
                ? Wrap(Translate(N_("Report bugs to whoever gave you this copy (for a distribution's package, "
                                    "its bug tracker).")),
                       "", 0)
                : Wrap(Fill(Translate(N_("Report bugs to: %s")), {std::string(reports)}), "", 0);
    if (const std::string_view homepage = MIRELO_HOMEPAGE; !homepage.empty())
        text += Wrap(Fill(Translate(N_("Home page: %s")), {std::string(homepage)}), "", 0);
    return text;
}

std::string VersionText() {
    // The form of GNU's programs: name, package and version, then the
    // copyright, the licence and the warranty.
    return std::string(kProgram) + " (Mirelo Log Editor) " MIRELO_VERSION "\n" +
           "Copyright (C) 2026 The Mirelo Log Editor developers.\n" +
           Translate(N_("License MIT: <https://opensource.org/license/mit>.")) + "\n" +
           Translate(N_("This is free software: you are free to change and redistribute it.")) + "\n" +
           Translate(N_("There is NO WARRANTY, to the extent permitted by law.")) + "\n";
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
