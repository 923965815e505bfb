/*
 * Checks the command line's parser against a table of argument lists and the results they must
 * give. A row builds its expected TCommandLine by changing a default one, so it names just what
 * differs; the parameterized test parses the row's arguments and compares the fields that matter
 * for the expected action. A second test ties the table of encoding names to the parser and to the
 * options' texts, so that a name added to the table alone makes it fail.
 */
#include "cli/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/OptionTable.h"
#include "encoding/EncodingNames.h"
#include "tests/support/CaseName.h"

namespace {

using TAction = TCommandLine::TAction;

// One row: the arguments as the parser takes them, without the program's name, and the line they
// must give.
struct ArgsCase {
    const char* name;
    // Googletest finds this by argument-dependent lookup and prints the row's name in a failure;
    // without it the struct would come out as raw bytes.
    friend void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }
    // Views of string literals, so the rows can be kept until their tests run without owning the
    // text.
    std::vector<std::string_view> args;
    TCommandLine expected;
};

// What a row expects: the start-up options with one change made.
template <class Change>
TCommandLine Convert(Change change) {
    // Made anew for each row and returned by value, so no row's change reaches another. The
    // changes take the line by reference (auto&); a copy would lose what they set.
    TCommandLine line;
    change(line);
    return line;
}
// For rows whose arguments must leave the compared fields at their defaults, such as "-" for
// standard input.
TCommandLine Convert() { return TCommandLine{}; }
// For results that carry no options to compare; Bad() adds the problem to one of these.
TCommandLine Only(TAction action) {
    TCommandLine line;
    line.Action = action;
    return line;
}

// Has no members of its own: it hands the row to the test as GetParam(), and each row runs as a
// separate test.
class Arguments : public testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, GiveTheActionAndOptions) {
    const TCommandLine& expected = GetParam().expected;
    const TCommandLine line = ParseArguments(GetParam().args);
    // ASSERT, because after a wrong action the other fields belong to a different kind of result
    // and comparing them would only add noise. The problem's kind, as a number, and its option are
    // printed so that an unexpected refusal shows its reason.
    ASSERT_EQ(line.Action, expected.Action) << static_cast<int>(line.Problem.Kind) << " " << line.Problem.Option;
    if (expected.Action == TAction::BadUsage) {
        EXPECT_EQ(line.Problem.Kind, expected.Problem.Kind);
        EXPECT_EQ(line.Problem.Option, expected.Problem.Option);
        EXPECT_EQ(line.Problem.Value, expected.Problem.Value);
        // The rows for bad usage say nothing about the options read before the problem, so those
        // are not compared.
        return;
    }
    // Help and Version stop here: "--space --help" expects the action alone and leaves open what
    // becomes of the separator.
    if (expected.Action != TAction::Convert) return;
    EXPECT_EQ(line.Options.DropTime, expected.Options.DropTime);
    EXPECT_EQ(line.Options.ShortenNames, expected.Options.ShortenNames);
    EXPECT_EQ(line.Options.WidthIndex, expected.Options.WidthIndex);
    EXPECT_EQ(line.Options.TabSeparator, expected.Options.TabSeparator);
    EXPECT_EQ(line.Input, expected.Input);
    EXPECT_EQ(line.Output, expected.Output);
    EXPECT_EQ(line.Encoding, expected.Encoding);
    EXPECT_EQ(line.OutputEncoding, expected.OutputEncoding);
    EXPECT_EQ(line.OutputDir, expected.OutputDir);
    // Names go to Inputs when an output folder is given and to Input otherwise. Comparing both
    // also shows that the unused one keeps its default.
    EXPECT_EQ(line.Inputs, expected.Inputs);
    EXPECT_EQ(line.Jobs, expected.Jobs);
}

using TKind = TUsageProblem::TKind;
// The option is given by its long name even when the short one was typed ("-w12a" reports
// "--width"), but an unknown one as typed. Leaving out the value and passing "" build the same
// line, so the kind alone tells "--width" (MissingValue) from "--width=" (BadValue).
TCommandLine Bad(TKind kind, std::string option, std::string value = {}) {
    TCommandLine line = Only(TAction::BadUsage);
    line.Problem = {kind, std::move(option), std::move(value)};
    return line;
}

// The order of the rows does not matter, but the order within a row's arguments does: a later
// option overrides an earlier one, and of two problems the first is reported.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    testing::Values(
        // The window's start-up options: time removed, entry "12", TAB.
        ArgsCase{"NoArgumentsGiveStartUpOptions", {}, Convert([](auto& l) {
                     // Spelled out although these are the defaults: the other rows take them from
                     // TCommandLine itself, so a changed default could move both sides together
                     // and go unnoticed there.
                     l.Options.DropTime = true;
                     l.Options.ShortenNames = true;
                     // The index counts from zero, one less than the number given: entry 12 is 11,
                     // "--width 20" is 19, and "--width 0" gives -1, no entry.
                     l.Options.WidthIndex = 11;
                     l.Options.TabSeparator = true;
                 })},
        ArgsCase{"KeepTime", {"--keep-time"}, Convert([](auto& l) { l.Options.DropTime = false; })},
        ArgsCase{"Space", {"--space"}, Convert([](auto& l) { l.Options.TabSeparator = false; })},
        ArgsCase{"NoShorten", {"--no-shorten"}, Convert([](auto& l) { l.Options.ShortenNames = false; })},
        ArgsCase{"WidthOneIsFirstEntry", {"--width", "1"}, Convert([](auto& l) { l.Options.WidthIndex = 0; })},
        ArgsCase{"WidthTwentyIsLastEntry", {"--width", "20"}, Convert([](auto& l) { l.Options.WidthIndex = 19; })},
        ArgsCase{"WidthZeroIsNoEntry", {"--width", "0"}, Convert([](auto& l) { l.Options.WidthIndex = -1; })},
        ArgsCase{"WidthWithEquals", {"--width=7"}, Convert([](auto& l) { l.Options.WidthIndex = 6; })},
        ArgsCase{"InputFile", {"log.txt"}, Convert([](auto& l) { l.Input = "log.txt"; })},
        ArgsCase{"DashIsStandardInput", {"-"}, Convert()},
        ArgsCase{"Output", {"-o", "out.txt"}, Convert([](auto& l) { l.Output = "out.txt"; })},
        ArgsCase{"OutputDashIsStandardOutput", {"-o", "-"}, Convert()},
        ArgsCase{"AfterDoubleDashNamesAreFiles", {"--", "--space"}, Convert([](auto& l) { l.Input = "--space"; })},
        ArgsCase{
            "EverythingTogether", {"--keep-time", "--space", "--width", "5", "-o", "o", "in"}, Convert([](auto& l) {
                // Each setting differs from its default, so an option that overwrites another's
                // setting shows.
                l.Options.DropTime = false;
                l.Options.TabSeparator = false;
                l.Options.WidthIndex = 4;
                l.Output = "o";
                l.Input = "in";
            })},
        ArgsCase{"OptionsAfterInput", {"in", "--no-shorten", "--keep-time"}, Convert([](auto& l) {
                     // A file name does not end the options; the flags after it still count. "--"
                     // does end them, as AfterDoubleDashNamesAreFiles shows.
                     l.Options.ShortenNames = false;
                     l.Options.DropTime = false;
                     l.Input = "in";
                 })},
        // Without --encoding, or with auto, the input's encoding is detected
        // and the output keeps it.
        ArgsCase{"EncodingAutoIsDetection", {"--encoding", "auto"}, Convert()},
        ArgsCase{"EncodingCp932", {"--encoding", "cp932"}, Convert([](auto& l) { l.Encoding = TEncoding::Cp932; })},
        ArgsCase{"EncodingUtf8", {"--encoding=utf-8"}, Convert([](auto& l) { l.Encoding = TEncoding::Utf8; })},
        ArgsCase{"OutputEncodingUtf8", {"--output-encoding", "utf-8"}, Convert([](auto& l) {
                     // The input's encoding stays at detection: setting one of the two must not
                     // touch the other.
                     l.OutputEncoding = TEncoding::Utf8;
                 })},
        ArgsCase{"OutputEncodingCp932WithInputUtf8",
                 {"--output-encoding=cp932", "--encoding", "utf-8"},
                 Convert([](auto& l) {
                     l.Encoding = TEncoding::Utf8;
                     l.OutputEncoding = TEncoding::Cp932;
                 })},
        ArgsCase{"Help", {"--help"}, Only(TAction::Help)}, ArgsCase{"ShortHelp", {"-h"}, Only(TAction::Help)},
        ArgsCase{"HelpAfterOtherOptions", {"--space", "--help"}, Only(TAction::Help)},
        ArgsCase{"Version", {"--version"}, Only(TAction::Version)},
        ArgsCase{"ShortVersion", {"-V"}, Only(TAction::Version)},
        // GNU's habits: prefixes, joined values, short options together.
        ArgsCase{"UnambiguousPrefix", {"--wid", "5"}, Convert([](auto& l) { l.Options.WidthIndex = 4; })},
        ArgsCase{
            "PrefixWithEquals", {"--output-e=utf-8"}, Convert([](auto& l) { l.OutputEncoding = TEncoding::Utf8; })},
        ArgsCase{"ExactNameWinsOverLongerOne", {"--output", "o"}, Convert([](auto& l) { l.Output = "o"; })},
        ArgsCase{"ShortValueJoined", {"-oout.txt"}, Convert([](auto& l) { l.Output = "out.txt"; })},
        ArgsCase{"ShortOptionsTogether", {"-tsw3", "in"}, Convert([](auto& l) {
                     // One word holds two flags and an option with its value. "w" takes the rest
                     // of the word, "3", so the index is 2; a letter that needs a value therefore
                     // has to come last.
                     l.Options.DropTime = false;
                     l.Options.TabSeparator = false;
                     l.Options.WidthIndex = 2;
                     l.Input = "in";
                 })},
        ArgsCase{"ValueThatLooksLikeAnOption", {"-o", "--space"}, Convert([](auto& l) { l.Output = "--space"; })},
        ArgsCase{"DashAfterOptionsIsStandardInput", {"--space", "-"}, Convert([](auto& l) {
                     // The "-" leaves no trace in the result, since Input stays as it is without a
                     // name; the flag before it must still count.
                     l.Options.TabSeparator = false;
                 })},
        // An option given again counts as given last; --width and
        // --no-shorten set the same thing.
        ArgsCase{"WidthTwiceLastCounts", {"--width", "3", "--width", "4"}, Convert([](auto& l) {
                     l.Options.WidthIndex = 3;
                 })},
        ArgsCase{"OutputTwiceLastCounts", {"-o", "a", "-o", "b"}, Convert([](auto& l) { l.Output = "b"; })},
        ArgsCase{"EncodingAutoAfterCp932", {"--encoding", "cp932", "--encoding", "auto"}, Convert()},
        ArgsCase{"FlagTwice", {"--space", "-s"}, Convert([](auto& l) { l.Options.TabSeparator = false; })},
        ArgsCase{"NoShortenAfterWidth", {"--width", "3", "--no-shorten"}, Convert([](auto& l) {
                     // WidthIndex is expected at its default, 11, and not at the 2 that "--width
                     // 3" gave, so "--no-shorten" must also undo an earlier width.
                     l.Options.ShortenNames = false;
                 })},
        ArgsCase{"WidthAfterNoShorten", {"--no-shorten", "--width", "3"}, Convert([](auto& l) {
                     // ShortenNames is expected at its default, true, so a width given later must
                     // turn shortening on again.
                     l.Options.WidthIndex = 2;
                 })},
        ArgsCase{"WidthAboveTwenty", {"--width", "21"}, Bad(TKind::BadValue, "--width", "21")},
        ArgsCase{"WidthNegative", {"--width", "-1"}, Bad(TKind::BadValue, "--width", "-1")},
        ArgsCase{"WidthNotANumber", {"-w12a"}, Bad(TKind::BadValue, "--width", "12a")},
        ArgsCase{"WidthEmpty", {"--width="}, Bad(TKind::BadValue, "--width", "")},
        ArgsCase{"WidthMissing", {"--width"}, Bad(TKind::MissingValue, "--width")},
        ArgsCase{"ShortValueMissing", {"-o"}, Bad(TKind::MissingValue, "--output")},
        ArgsCase{"OutputEmpty", {"-o", ""}, Bad(TKind::BadValue, "--output", "")},
        ArgsCase{"TwoInputs", {"a", "b"}, Bad(TKind::SecondInput, "", "b")},
        ArgsCase{"EmptyInputName", {""}, Bad(TKind::EmptyInput, "")},
        ArgsCase{"FolderTakesEveryInput", {"a", "--output-dir", "out", "b", "-j3", "c"}, Convert([](auto& l) {
                     // "a" comes before the option that makes it one of several, yet it must end
                     // in Inputs with the others, in the order given. Without a folder a second
                     // name is refused, as in TwoInputs.
                     l.OutputDir = "out";
                     l.Inputs = {"a", "b", "c"};
                     l.Jobs = 3;
                 })},
        ArgsCase{"FolderWithoutInput", {"--output-dir=out"}, Bad(TKind::NoInputForFolder, "")},
        ArgsCase{"FolderAndOutput", {"--output-dir=out", "-o", "x", "a"}, Bad(TKind::OutputAndFolder, "")},
        ArgsCase{"FolderFromStandardInput", {"--output-dir=out", "a", "-"}, Bad(TKind::StandardInputToFolder, "")},
        ArgsCase{"FolderEmptyInputName", {"--output-dir=out", "a", ""}, Bad(TKind::EmptyInput, "")},
        ArgsCase{"FolderEmpty", {"--output-dir="}, Bad(TKind::BadValue, "--output-dir", "")},
        ArgsCase{"JobsZero", {"--jobs=0"}, Bad(TKind::BadValue, "--jobs", "0")},
        ArgsCase{"JobsTooMany", {"-j", "65"}, Bad(TKind::BadValue, "--jobs", "65")},
        ArgsCase{"UnknownOption", {"--tab"}, Bad(TKind::UnknownOption, "--tab")},
        ArgsCase{"UnknownOptionWithValue", {"--tab=1"}, Bad(TKind::UnknownOption, "--tab=1")},
        ArgsCase{"UnknownShortOption", {"-x"}, Bad(TKind::UnknownOption, "-x")},
        ArgsCase{"UnknownShortOptionAmongKnown", {"-tx"}, Bad(TKind::UnknownOption, "-x")},
        ArgsCase{"AmbiguousPrefix",
                 {"--out", "o"},
                 Bad(TKind::AmbiguousOption, "--out", "--output-encoding, --output, --output-dir")},
        ArgsCase{"ValueForAFlag", {"--keep-time=yes"}, Bad(TKind::UnexpectedValue, "--keep-time")},
        ArgsCase{"ValueForHelp", {"--help=1"}, Bad(TKind::UnexpectedValue, "--help")},
        ArgsCase{"EncodingUnknown", {"--encoding", "sjis"}, Bad(TKind::BadValue, "--encoding", "sjis")},
        ArgsCase{"EncodingNameIsExact", {"--encoding", "UTF-8"}, Bad(TKind::BadValue, "--encoding", "UTF-8")},
        ArgsCase{"EncodingMissing", {"--encoding"}, Bad(TKind::MissingValue, "--encoding")},
        ArgsCase{
            "OutputEncodingAuto", {"--output-encoding", "auto"}, Bad(TKind::BadValue, "--output-encoding", "auto")},
        ArgsCase{"OutputEncodingMissing", {"--output-encoding"}, Bad(TKind::MissingValue, "--output-encoding")},
        ArgsCase{"FirstProblemIsReported", {"--width", "99", "--fast"}, Bad(TKind::BadValue, "--width", "99")}),
    CaseName());

// The encodings' names come from their one table: every name in it is taken
// by both options, and the options' words, which stay as they are written
// for their translations, list exactly its names in its order.
TEST(EncodingNames, EachIsTakenByBothOptionsAndListedInTheirWords) {
    std::string listed;  // "cp932, utf-8, ... or ..."
    for (std::size_t i = 0; i < kEncodingNames.size(); ++i) {
        const TEncodingName& row = kEncodingNames[i];
        const std::string name(row.Name);
        // Adds the encoding's name to a failure, since the checks look the same on every pass.
        SCOPED_TRACE(name);
        // Needs a name of its own because the argument list below holds only a view of it; a
        // temporary would be gone before the parser reads it.
        const std::string joined = "--output-encoding=" + name;
        // The two lists also cover both spellings, the value as a separate word and the value
        // after "=".
        const std::vector<std::string_view> input{"--encoding", name}, output{joined};
        EXPECT_EQ(ParseArguments(input).Encoding, row.Encoding);
        EXPECT_EQ(ParseArguments(output).OutputEncoding, row.Encoding);
        // The first name gets nothing before it, the last " or " and those between ", ". Three
        // names a, b and c give "a, b or c", two give "a or b", and a single one stands alone
        // because i == 0 is tested first.
        listed += (i == 0 ? "" : i + 1 == kEncodingNames.size() ? " or " : ", ") + name;
    }
    const TOptionSpec& input = OptionSpec(TOptionId::Encoding);
    const TOptionSpec& output = OptionSpec(TOptionId::OutputEncoding);
    // "auto" is put before the list by hand because it is not an encoding in the table; the
    // output's option refuses it, as OutputEncodingAuto shows.
    EXPECT_EQ(std::string(input.Wanted), "--encoding needs auto, " + listed);
    EXPECT_EQ(std::string(output.Wanted), "--output-encoding needs " + listed);
    // The help texts are held only where the list stands, at the end for the input and after the
    // opening words for the output; the rest of their wording may change freely.
    EXPECT_TRUE(std::string(input.Help).ends_with("auto (the default), " + listed)) << input.Help;
    EXPECT_TRUE(std::string(output.Help).starts_with("the output's encoding: " + listed + " (")) << output.Help;
}

}  // namespace
