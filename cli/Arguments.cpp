#include "cli/Arguments.h"

#include <getopt.h>

#include <vector>

#include "cli/OptionTable.h"

namespace {

// Long options with no short letter are told apart by values above any
// character.
constexpr int kLongOnly = 0x100;

int GetoptValue(const TOptionSpec& option) {
    return option.Short != 0 ? option.Short : kLongOnly + static_cast<int>(option.Id);
}

const TOptionSpec* OptionOfValue(int value) {
    for (const TOptionSpec& option : OptionTable())
        if (GetoptValue(option) == value) return &option;
    return nullptr;
}

std::string NameOf(const TOptionSpec& option) { return std::string("--") + option.Long; }

// Built once per parse from the table: getopt_long's short option string
// (":" first, so that a missing value is told from an unknown option) and
// long option array.
struct TGetoptTables {
    std::string Short = ":";
    std::vector<option> Long;

    TGetoptTables() {
        for (const TOptionSpec& entry : OptionTable()) {
            const int hasArg = entry.Value != nullptr ? required_argument : no_argument;
            if (entry.Short != 0) {
                Short += entry.Short;
                if (entry.Value != nullptr) Short += ':';
            }
            Long.push_back(option{entry.Long, hasArg, nullptr, GetoptValue(entry)});
        }
        Long.push_back(option{nullptr, 0, nullptr, 0});
    }
};

TCommandLine BadUsage(TUsageProblem::TKind kind, std::string option, std::string value = {}) {
    TCommandLine line;
    line.Action = TCommandLine::TAction::BadUsage;
    line.Problem = {kind, std::move(option), std::move(value)};
    return line;
}

// getopt_long answered '?' for the argument `written`: a short option that is
// not in the table, a long option that is not, one that is a prefix of
// several, or a long option without a value given one.
TCommandLine Refused(std::string_view written, int shortOption) {
    if (shortOption != 0) {
        if (const TOptionSpec* entry = OptionOfValue(shortOption)) {
            return BadUsage(TUsageProblem::TKind::UnexpectedValue, NameOf(*entry));
        }
        return BadUsage(TUsageProblem::TKind::UnknownOption, std::string("-") + static_cast<char>(shortOption));
    }
    const std::string_view name = written.substr(2, written.find('=') - 2);
    std::string candidates;
    for (const TOptionSpec& entry : OptionTable()) {
        if (std::string_view(entry.Long).starts_with(name)) {
            if (!candidates.empty()) candidates += ", ";
            candidates += NameOf(entry);
        }
    }
    if (!name.empty() && candidates.find(',') != std::string::npos)
        return BadUsage(TUsageProblem::TKind::AmbiguousOption, std::string(written), candidates);
    return BadUsage(TUsageProblem::TKind::UnknownOption, std::string(written));
}

}  // namespace

TCommandLine ParseArguments(std::span<const std::string_view> args) {
    // getopt_long wants writable C strings and a program name first; it
    // reorders the pointers (options before file names), never the text.
    std::vector<std::string> text{"mirelo-log-convert"};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(text.size());

    static const TGetoptTables tables;
    TCommandLine line;
    // The parser keeps its place in globals: start afresh (0 also resets
    // glibc's and MinGW's inner state) and keep it quiet, since the words
    // are ours.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int got = ::getopt_long(argc, argv.data(), tables.Short.c_str(), tables.Long.data(), nullptr);
        if (got == -1) break;
        // A refused long option is the argument just passed over.
        if (got == '?') return Refused(argv[static_cast<std::size_t>(optind - 1)], optopt);
        if (got == ':') {
            // glibc answers ':' for a missing value only; the BSD parser of
            // MinGW also for a value given to an option that takes none.
            const TOptionSpec* entry = OptionOfValue(optopt);
            if (entry == nullptr) return BadUsage(TUsageProblem::TKind::MissingValue, {});
            return BadUsage(
                entry->Value != nullptr ? TUsageProblem::TKind::MissingValue : TUsageProblem::TKind::UnexpectedValue,
                NameOf(*entry));
        }
        const TOptionSpec* entry = OptionOfValue(got);
        if (entry == nullptr) continue;
        const std::string_view value = optarg != nullptr ? std::string_view(optarg) : std::string_view();
        if (!entry->Apply(line, value))
            return BadUsage(TUsageProblem::TKind::BadValue, NameOf(*entry), std::string(value));
        // --help and --version answer at once, whatever else is given.
        if (line.Action != TCommandLine::TAction::Convert) {
            TCommandLine answer;
            answer.Action = line.Action;
            return answer;
        }
    }

    // With a folder, what is left is every input, each a file by its name:
    // standard input has no name to give its output.
    if (!line.OutputDir.empty()) {
        if (!line.Output.empty()) return BadUsage(TUsageProblem::TKind::OutputAndFolder, {});
        for (int i = optind; i < argc; ++i) {
            const std::string_view name = argv[static_cast<std::size_t>(i)];
            if (name.empty()) return BadUsage(TUsageProblem::TKind::EmptyInput, {});
            if (name == "-") return BadUsage(TUsageProblem::TKind::StandardInputToFolder, {});
            line.Inputs.emplace_back(name);
        }
        if (line.Inputs.empty()) return BadUsage(TUsageProblem::TKind::NoInputForFolder, {});
        return line;
    }
    // What is left is the input: none, or one name ("-" is standard input).
    for (int i = optind; i < argc; ++i) {
        const std::string_view name = argv[static_cast<std::size_t>(i)];
        if (i > optind) return BadUsage(TUsageProblem::TKind::SecondInput, {}, std::string(name));
        if (name.empty()) return BadUsage(TUsageProblem::TKind::EmptyInput, {});
        line.Input = name == "-" ? std::string() : std::string(name);
    }
    return line;
}
