#include "cli/Arguments.h"

#include <getopt.h>

#include <charconv>
#include <vector>

#include "cli/OptionTable.h"

namespace {

// The entries "01" to "20" of the window's width list are N = 1..20; 0 stands
// for no entry selected.
constexpr int kMaxWidth = 20;
constexpr unsigned kMaxJobs = 64;

bool ParseWidth(std::string_view text, int& width) {
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, width);
    return !text.empty() && error == std::errc() && stop == end && width >= 0 && width <= kMaxWidth;
}

// The names an encoding is given by, for the input and the output alike.
std::optional<TEncoding> EncodingNamed(std::string_view name) {
    if (name == "cp932") return TEncoding::Cp932;
    if (name == "utf-8") return TEncoding::Utf8;
    if (name == "utf-16le") return TEncoding::Utf16Le;
    if (name == "utf-16be") return TEncoding::Utf16Be;
    return std::nullopt;
}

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

// Applies one option with its value; false when the value is not one it
// takes.
bool Apply(TCommandLine& line, TOptionId id, std::string_view value) {
    switch (id) {
    case TOptionId::KeepTime:
        line.Options.DropTime = false;
        return true;
    case TOptionId::Space:
        line.Options.TabSeparator = false;
        return true;
    // --width and --no-shorten set the one name column rule: the later wins.
    case TOptionId::NoShorten:
        line.Options.ShortenNames = false;
        line.Options.WidthIndex = TConvertOptions{}.WidthIndex;
        return true;
    case TOptionId::Width: {
        int width = 0;
        if (!ParseWidth(value, width)) return false;
        line.Options.ShortenNames = true;
        line.Options.WidthIndex = width - 1;
        return true;
    }
    case TOptionId::Encoding:
        return ParseInputEncoding(value, line.Encoding);
    case TOptionId::OutputEncoding:
        line.OutputEncoding = ParseOutputEncoding(value);
        return line.OutputEncoding.has_value();
    case TOptionId::Output:
        if (value.empty()) return false;
        line.Output = value == "-" ? std::string() : std::string(value);
        return true;
    case TOptionId::OutputDir:
        if (value.empty()) return false;
        line.OutputDir = std::string(value);
        return true;
    case TOptionId::Jobs: {
        unsigned jobs = 0;
        const char* const end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, jobs);
        if (value.empty() || error != std::errc() || stop != end || jobs < 1 || jobs > kMaxJobs) return false;
        line.Jobs = jobs;
        return true;
    }
    case TOptionId::Help:
    case TOptionId::Version:
        break;
    }
    return true;
}

}  // namespace

bool ParseInputEncoding(std::string_view name, std::optional<TEncoding>& encoding) {
    if (name == "auto") {
        encoding.reset();
        return true;
    }
    encoding = EncodingNamed(name);
    return encoding.has_value();
}

std::optional<TEncoding> ParseOutputEncoding(std::string_view name) { return EncodingNamed(name); }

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
        if (entry->Id == TOptionId::Help || entry->Id == TOptionId::Version) {
            TCommandLine answer;
            answer.Action = entry->Id == TOptionId::Help ? TCommandLine::TAction::Help : TCommandLine::TAction::Version;
            return answer;
        }
        const std::string_view value = optarg != nullptr ? std::string_view(optarg) : std::string_view();
        if (!Apply(line, entry->Id, value))
            return BadUsage(TUsageProblem::TKind::BadValue, NameOf(*entry), std::string(value));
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
