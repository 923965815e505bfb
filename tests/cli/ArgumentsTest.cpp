#include "Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseName.h"

namespace {

using TAction = TCommandLine::TAction;

struct ArgsCase {
    const char* name;
    friend void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string_view> args;
    TCommandLine expected;
};

// What a row expects: the start-up options with one change made.
template <class Change>
TCommandLine Convert(Change change) {
    TCommandLine line;
    change(line);
    return line;
}
TCommandLine Convert() { return TCommandLine{}; }
TCommandLine Only(TAction action) {
    TCommandLine line;
    line.Action = action;
    return line;
}

class Arguments : public testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, GiveTheActionAndOptions) {
    const TCommandLine& expected = GetParam().expected;
    const TCommandLine line = ParseArguments(GetParam().args);
    ASSERT_EQ(line.Action, expected.Action) << line.Problem;
    if (expected.Action == TAction::BadUsage) {
        EXPECT_FALSE(line.Problem.empty());
        return;
    }
    if (expected.Action != TAction::Convert) return;
    EXPECT_EQ(line.Options.DropTime, expected.Options.DropTime);
    EXPECT_EQ(line.Options.ShortenNames, expected.Options.ShortenNames);
    EXPECT_EQ(line.Options.WidthIndex, expected.Options.WidthIndex);
    EXPECT_EQ(line.Options.TabSeparator, expected.Options.TabSeparator);
    EXPECT_EQ(line.Input, expected.Input);
    EXPECT_EQ(line.Output, expected.Output);
    EXPECT_EQ(line.Encoding, expected.Encoding);
    EXPECT_EQ(line.OutputEncoding, expected.OutputEncoding);
}

const TCommandLine kBad = Only(TAction::BadUsage);

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    testing::Values(
        // The window's start-up options: time removed, entry "12", TAB.
        ArgsCase{"NoArgumentsGiveStartUpOptions", {}, Convert([](auto& l) {
                     l.Options.DropTime = true;
                     l.Options.ShortenNames = true;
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
                l.Options.DropTime = false;
                l.Options.TabSeparator = false;
                l.Options.WidthIndex = 4;
                l.Output = "o";
                l.Input = "in";
            })},
        ArgsCase{"OptionsAfterInput", {"in", "--no-shorten", "--keep-time"}, Convert([](auto& l) {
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
        ArgsCase{"WidthWithNoShorten", {"--width", "3", "--no-shorten"}, kBad},
        ArgsCase{"NoShortenWithWidth", {"--no-shorten", "--width", "3"}, kBad},
        ArgsCase{"WidthAboveTwenty", {"--width", "21"}, kBad}, ArgsCase{"WidthNegative", {"--width", "-1"}, kBad},
        ArgsCase{"WidthNotANumber", {"--width", "12a"}, kBad}, ArgsCase{"WidthEmpty", {"--width="}, kBad},
        ArgsCase{"WidthMissing", {"--width"}, kBad}, ArgsCase{"WidthTwice", {"--width", "3", "--width", "4"}, kBad},
        ArgsCase{"OutputMissing", {"-o"}, kBad}, ArgsCase{"OutputEmpty", {"-o", ""}, kBad},
        ArgsCase{"OutputTwice", {"-o", "a", "-o", "b"}, kBad}, ArgsCase{"TwoInputs", {"a", "b"}, kBad},
        ArgsCase{"EmptyInputName", {""}, kBad}, ArgsCase{"UnknownOption", {"--tab"}, kBad},
        ArgsCase{"UnknownShortOption", {"-x"}, kBad}, ArgsCase{"EncodingUnknown", {"--encoding", "sjis"}, kBad},
        ArgsCase{"EncodingNameIsExact", {"--encoding", "UTF-8"}, kBad},
        ArgsCase{"EncodingMissing", {"--encoding"}, kBad}, ArgsCase{"EncodingEmpty", {"--encoding="}, kBad},
        ArgsCase{"EncodingTwice", {"--encoding", "cp932", "--encoding", "cp932"}, kBad},
        ArgsCase{"OutputEncodingAuto", {"--output-encoding", "auto"}, kBad},
        ArgsCase{"OutputEncodingMissing", {"--output-encoding"}, kBad},
        ArgsCase{"OutputEncodingTwice", {"--output-encoding=utf-8", "--output-encoding=utf-8"}, kBad}),
    CaseName());

}  // namespace
