/*
 * Holds the command line's options as one constant table, from which other code takes names, help
 * texts, completion words and effects. Each row ends with two functions: one that lists the values
 * to offer, null for an option without a value, and one that applies the option to a TCommandLine.
 * An effect returns false to refuse its value, and the effects run one after another on the same
 * TCommandLine, which is how a later option overrides an earlier one. The rows stand in the order
 * of TOptionId, checked at compile time, so OptionSpec can index by id.
 */
#include "cli/OptionTable.h"

#include <array>
#include <charconv>
#include <optional>

#include "cli/Arguments.h"
#include "cli/Translate.h"
#include "encoding/EncodingNames.h"

namespace {

// The entries "01" to "20" of the window's width list are N = 1..20; 0 stands
// for no entry selected.
constexpr int kMaxWidth = 20;
// Unsigned like the variable in Jobs, because ParseNumber deduces a single type from both limits
// and the result. The limit is also written out in the option's error message, so the two must
// change together.
constexpr unsigned kMaxJobs = 64;

// A whole number from `least` to `most`, written in full.
template <class Number>
bool ParseNumber(std::string_view text, Number least, Number most, Number& number) {
    // from_chars stops at the first character that does not fit and skips no blanks, so comparing
    // stop with end refuses "5x", and " 5" fails outright. A number too large for the type gives
    // an error and does not wrap.
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // A number outside the limits has already been stored in number by now, so callers parse into
    // a local variable and copy it only on success.
    return !text.empty() && error == std::errc() && stop == end && number >= least && number <= most;
}

// What completion offers.
std::string FileName() { return "FILE"; }
// Gives "0 1 2" and so on up to "20", built from the same limit that Width checks, so completion
// offers no width that would be refused.
std::string Widths() {
    std::string widths;
    for (int width = 0; width <= kMaxWidth; ++width) widths += (width == 0 ? "" : " ") + std::to_string(width);
    return widths;
}
std::string AnyNumber() { return ""; }
std::string OutputEncodings() {
    std::string names;
    for (const TEncodingName& row : kEncodingNames) names += (names.empty() ? "" : " ") + std::string(row.Name);
    return names;
}
// Puts "auto" in front for the input alone; OutputEncoding has no branch for that word.
std::string InputEncodings() { return "auto " + OutputEncodings(); }

// The effects.
bool KeepTime(TCommandLine& line, std::string_view) {
    // An option without a value has nothing to refuse, so its effect ignores the second parameter
    // and returns true.
    line.Options.DropTime = false;
    return true;
}
bool Space(TCommandLine& line, std::string_view) {
    line.Options.TabSeparator = false;
    return true;
}
// --width and --no-shorten set the one name column rule: the later wins.
bool NoShorten(TCommandLine& line, std::string_view) {
    line.Options.ShortenNames = false;
    // Puts back the default width, so that "--width=5 --no-shorten" leaves the same options as
    // --no-shorten alone.
    line.Options.WidthIndex = TConvertOptions{}.WidthIndex;
    return true;
}
bool Width(TCommandLine& line, std::string_view value) {
    int width = 0;
    if (!ParseNumber(value, 0, kMaxWidth, width)) return false;
    // Undoes an earlier --no-shorten, which would otherwise still switch the cutting off.
    line.Options.ShortenNames = true;
    // The option counts from 1 and the list index from 0: 12 becomes 11, 1 becomes 0, and 0
    // becomes -1 for no entry selected.
    line.Options.WidthIndex = width - 1;
    return true;
}
// "auto" (detection) for the input only.
bool Encoding(TCommandLine& line, std::string_view value) {
    if (value == "auto") {
        // Clears what an earlier --encoding chose, since an empty value means detection.
        line.Encoding.reset();
        return true;
    }
    // An unknown name leaves Encoding empty, which would mean detection, so the false returned
    // below is what tells the two apart.
    line.Encoding = EncodingNamed(value);
    return line.Encoding.has_value();
}
bool OutputEncoding(TCommandLine& line, std::string_view value) {
    line.OutputEncoding = EncodingNamed(value);
    return line.OutputEncoding.has_value();
}
bool Output(TCommandLine& line, std::string_view value) {
    // Refused first, because the line below stores "-" as an empty string; an empty name would
    // otherwise pass for standard output.
    if (value.empty()) return false;
    line.Output = value == "-" ? std::string() : std::string(value);
    return true;
}
bool OutputDir(TCommandLine& line, std::string_view value) {
    if (value.empty()) return false;
    // Unlike for --output, "-" has no special meaning here and is kept as the folder's name.
    line.OutputDir = std::string(value);
    return true;
}
bool Jobs(TCommandLine& line, std::string_view value) {
    unsigned jobs = 0;
    if (!ParseNumber(value, 1U, kMaxJobs, jobs)) return false;
    line.Jobs = jobs;
    return true;
}
bool Help(TCommandLine& line, std::string_view) {
    // Help and Version set the same field, so the later of the two on the command line counts.
    line.Action = TCommandLine::TAction::Help;
    return true;
}
bool Version(TCommandLine& line, std::string_view) {
    line.Action = TCommandLine::TAction::Version;
    return true;
}

// To add an option, give it an id and put its row at the same place here. An option with a value
// needs the value's name, an error message and a Choices function; one without has null for all
// three. Missing details or window text are empty strings, since readers look at them without a
// null test.
constexpr std::array kOptions{
    TOptionSpec{TOptionId::KeepTime, "keep-time", 't', nullptr, nullptr,
                N_("keep the remark's time after the name (removed by default)"), "", "時間を削除する unchecked",
                nullptr, KeepTime},
    TOptionSpec{TOptionId::Width, "width", 'w', "N", N_("--width needs a number from 0 to 20"),
                N_("cut long names to N columns, 1 to 20 (default 12); 0: no name column"),
                "A column is a byte in code page 932; in UTF-8 a wide character counts two. "
                "A name is never cut inside a character.",
                "entry \"01\" to \"20\"; 0: no entry selected", Widths, Width},
    TOptionSpec{TOptionId::NoShorten, "no-shorten", 'n', nullptr, nullptr,
                N_("do not cut names: pad every name to the longest one"),
                "The names are measured before anything is written, so the log is read twice.",
                "長い名前を短くする unchecked", nullptr, NoShorten},
    TOptionSpec{TOptionId::Space, "space", 's', nullptr, nullptr,
                N_("put a space between the columns instead of a TAB"), "", "区切り文字をＴＡＢにする unchecked",
                nullptr, Space},
    // The encodings these words list are kEncodingNames' rows, written out so
    // that the words stay one message each for translation; a test holds the
    // two to each other.
    TOptionSpec{TOptionId::Encoding, "encoding", 0, "E",
                N_("--encoding needs auto, cp932, utf-8, utf-16le or utf-16be"),
                N_("the input's encoding: auto (the default), cp932, utf-8, utf-16le or utf-16be"),
                "With auto, the input is UTF-16 when it starts with a UTF-16 byte-order mark, UTF-8 when it starts "
                "with the UTF-8 byte-order mark or is valid UTF-8 and holds a byte of 0x80 or above; anything else "
                "is code page 932.",
                "", InputEncodings, Encoding},
    TOptionSpec{
        TOptionId::OutputEncoding, "output-encoding", 0, "E",
        N_("--output-encoding needs cp932, utf-8, utf-16le or utf-16be"),
        N_("the output's encoding: cp932, utf-8, utf-16le or utf-16be (by default the input's)"),
        "A character the output cannot hold becomes U+FFFD in UTF-8 and UTF-16 or ? in code page 932, and a message "
        "on standard error says how many there were; the exit status stays 0.",
        "", OutputEncodings, OutputEncoding},
    TOptionSpec{TOptionId::Output, "output", 'o', "OUT", N_("--output needs the name of a file"),
                N_("write to the file OUT (-: standard output, the default)"),
                "OUT is replaced only once the whole output is written; a failure leaves it as it was "
                "(see SAVING).",
                "ファイルに保存", FileName, Output},
    TOptionSpec{TOptionId::OutputDir, "output-dir", 0, "DIR", N_("--output-dir needs the name of a folder"),
                N_("convert every IN into the folder DIR, under its own name"),
                "Several IN may be given; each output is saved as -o saves it. The logs are converted in parallel, "
                "each file arrives in DIR when it is done, and a log that fails is named on standard error without "
                "stopping the others; the exit status is 1 if any failed. A DIR where an output would replace an IN, "
                "or two IN with the same name, is refused before anything is written.",
                "", FileName, OutputDir},
    TOptionSpec{TOptionId::Jobs, "jobs", 'j', "N", N_("--jobs needs a number from 1 to 64"),
                N_("convert with up to N threads (default: one per core, at most 16)"),
                "With --output-dir, up to N logs are converted at once (at most 8).", "", AnyNumber, Jobs},
    TOptionSpec{TOptionId::Help, "help", 'h', nullptr, nullptr, N_("print this help and exit"), "", "", nullptr, Help},
    TOptionSpec{TOptionId::Version, "version", 'V', nullptr, nullptr, N_("print the version and exit"), "", "", nullptr,
                Version},
};

constexpr std::array kIntroduction{
    N_("Align a saved mirelo chat log (Shift-JIS, UTF-8 or UTF-16) into name and remark columns."),
    N_("With no IN, or when IN is -, read standard input; without -o, write standard output."),
    N_("With --output-dir=DIR, convert each IN into DIR under its own name."),
};

}  // namespace

// The span refers to the constant array itself, so it and the rows stay valid for the whole run.
std::span<const TOptionSpec> OptionTable() { return kOptions; }

// Each row sits at its id's place, so that an id finds its row directly.
static_assert([] {
    // With ids 0, 1, 2, a row for id 2 placed second fails at i = 1, and the build stops there.
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        if (static_cast<std::size_t>(kOptions[i].Id) != i) return false;
    // The loop cannot notice rows missing at the end, so the count is compared with the last id as
    // well. This relies on Version staying the last one; a new id goes before it.
    return kOptions.size() == static_cast<std::size_t>(TOptionId::Version) + 1;
}());

// The index is not checked at run time: the assertion above guarantees a row for every id up to
// Version.
const TOptionSpec& OptionSpec(TOptionId id) { return kOptions[static_cast<std::size_t>(id)]; }

std::span<const char* const> HelpIntroduction() { return kIntroduction; }

// Kept beside the table because it describes how the effects of Width and NoShorten overrule each
// other. The manual page and the Markdown table both print it, so a change here alters both.
const char* const kRepeatedOptionsRule =
    N_("An option given more than once counts as given last; --width and --no-shorten set one thing, so the later "
       "of them counts.");
