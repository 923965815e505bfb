// The built mirelo-log-convert on UTF-8 logs and with its output in the other
// encoding: detection, the byte-order mark, transcoding and the count of what
// was replaced, from a file and through a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CaseName.h"
#include "LogStream.h"
#include "RunProgram.h"
#include "SampleLog.h"
#include "Sjis.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MIRELO_LOG_CONVERT;
const std::string kMark = "\xEF\xBB\xBF";  // the UTF-8 byte-order mark

// The sample log in UTF-8, every line followed by CR LF.
std::string Utf8SampleLog() {
    std::string text;
    for (const std::string& line : kSampleLogLines) text += line + "\r\n";
    return text;
}

// Larger than the converter's first piece (256 KiB) and ASCII up to its last
// lines: only its end tells that it is UTF-8, so through a pipe it must be
// kept whole before anything is converted.
std::string LateUtf8Log() {
    std::string text;
    while (text.size() < 300'000) text += " a message line of plain ASCII\r\n";
    return text + "太郎の発言:(12:34:56)\r\n こんにちは\r\n";
}

std::string NoLog() { return {}; }

enum class TSource { File, Pipe };

TRunResult RunOn(std::vector<std::string> args, const std::string& input, TSource source) {
    args.insert(args.begin(), kProgram);
    TRunOptions run;
    if (source == TSource::Pipe) {
        run.Stdin = input;
        return RunProgram(args, run);
    }
    TTempDir dir;
    WriteFile(dir.Path() / "log.txt", input);
    args.push_back((dir.Path() / "log.txt").string());
    return RunProgram(args, run);
}

// What a UTF-8 log must give: the output of its code page 932 form, in UTF-8.
std::string Cp932OutputInUtf8(const std::vector<std::string>& args, const std::string& utf8Log) {
    const TRunResult cp932 = RunOn(args, Sjis(utf8Log), TSource::Pipe);
    EXPECT_EQ(cp932.ExitCode, 0);
    return Cp932ToUtf8(cp932.Stdout).value_or("(not code page 932)");
}

struct Utf8Case {
    const char* name;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
    std::string (*log)();
    bool mark;  // the input starts with the byte-order mark
    TSource source;
    std::vector<std::string> args;
};

class Utf8Logs : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Logs, AreDetectedAndConvertedAsTheirCp932Form) {
    const Utf8Case& c = GetParam();
    const std::string log = c.log();
    const std::string mark = c.mark ? kMark : "";
    const TRunResult result = RunOn(c.args, mark + log, c.source);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stderr, "");
    // The mark goes back in front of the output, which stays UTF-8.
    const std::string expected = mark + Cp932OutputInUtf8(c.args, log);
    EXPECT_TRUE(result.Stdout == expected)
        << "got " << result.Stdout.size() << " bytes, expected " << expected.size() << "\n"
        << result.Stdout.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Logs,
    testing::Values(
        Utf8Case{"FromAFile", Utf8SampleLog, false, TSource::File, {}},
        Utf8Case{"ThroughAPipe", Utf8SampleLog, false, TSource::Pipe, {}},
        Utf8Case{"WithMarkFromAFile", Utf8SampleLog, true, TSource::File, {"--keep-time"}},
        Utf8Case{"WithMarkThroughAPipe", Utf8SampleLog, true, TSource::Pipe, {"--width", "11"}},
        Utf8Case{"NotShortenedThroughAPipe", Utf8SampleLog, false, TSource::Pipe, {"--no-shorten"}},
        Utf8Case{"WithMarkNotShortenedFromAFile", Utf8SampleLog, true, TSource::File, {"--no-shorten"}},
        Utf8Case{"WithMarkNotShortenedThroughAPipe",
                 Utf8SampleLog,
                 true,
                 TSource::Pipe,
                 {"--no-shorten", "--keep-time", "--space"}},
        Utf8Case{"KnownOnlyAtTheEndThroughAPipe", LateUtf8Log, false, TSource::Pipe, {}},
        Utf8Case{"KnownOnlyAtTheEndFromAFile", LateUtf8Log, false, TSource::File, {}},
        Utf8Case{"KnownOnlyAtTheEndNotShortenedThroughAPipe", LateUtf8Log, false, TSource::Pipe, {"--no-shorten"}},
        // A log that is only the mark has no line: the notice, in UTF-8.
        Utf8Case{"OnlyTheMark", NoLog, true, TSource::Pipe, {}}),
    CaseName());

TEST(Encodings, Cp932LogWrittenInUtf8) {
    // 0x80 and 0xFD are not assigned by Shift-JIS but are U+0080 and U+F8F1
    // as Windows maps them; 0x85 0x40 is no character: U+FFFD.
    const std::string log = Sjis(Utf8SampleLog()) + " \x80 \xFD \x85\x40\r\n";
    for (const TSource source : {TSource::File, TSource::Pipe}) {
        const TRunResult result = RunOn({"--output-encoding", "utf-8"}, log, source);
        EXPECT_EQ(result.ExitCode, 0);
        const std::string expected =
            Cp932OutputInUtf8({}, Utf8SampleLog()) + "            \t \u0080 \uF8F1 \xEF\xBF\xBD@\r\n";
        EXPECT_EQ(result.Stdout, expected);  // and no byte-order mark
        EXPECT_EQ(result.Stderr, "mirelo-log-convert: 変換できない文字 1 個を U+FFFD に置き換えました\n");
        // And back: the same bytes, but for the one that was no character.
        const TRunResult back = RunOn({"--output-encoding", "cp932"}, result.Stdout, source);
        EXPECT_NE(back.Stdout.find(" \x80 \xFD ?@\r\n"), std::string::npos);
    }
}

// Taken as code page 932, every line of a UTF-16 log would be a speaker
// line (a NUL byte starts each) and the output empty: it is refused.
TEST(Encodings, Utf16LogIsRefusedNotConvertedToNothing) {
    // 太郎の発言:(1)\r\n x\r\n in UTF-16, little- and big-endian, each with its mark.
    const std::string little(
        "\xFF\xFE\x2A\x59\xCE\x90\x6E\x30\x7A\x76\x00\x8A:\0(\0"
        "1\0)\0\r\0\n\0 \0x\0\r\0\n\0",
        32);
    const std::string big(
        "\xFE\xFF\x59\x2A\x90\xCE\x30\x6E\x76\x7A\x8A\x00\0:\0(\0"
        "1\0)\0\r\0\n\0 \0x\0\r\0\n",
        32);
    for (const std::string& log : {little, big}) {
        for (const TSource source : {TSource::File, TSource::Pipe}) {
            const TRunResult result = RunOn({}, log, source);
            EXPECT_EQ(result.ExitCode, 1);
            EXPECT_EQ(result.Stdout, "");
            EXPECT_NE(result.Stderr.find("UTF-16"), std::string::npos) << result.Stderr;
        }
    }
}

TEST(Encodings, Utf8LogWrittenInCp932ReplacesWhatCp932CannotHold) {
    const std::string log = Utf8SampleLog() + "ふたりの発言:(00:00:01)\r\n 絵文字😀とユーロ€\r\n";
    for (const TSource source : {TSource::File, TSource::Pipe}) {
        // The byte-order mark is dropped with the encoding.
        const TRunResult result = RunOn({"--output-encoding", "cp932", "--no-shorten"}, kMark + log, source);
        EXPECT_EQ(result.ExitCode, 0);
        const std::string replaced = Utf8SampleLog() + "ふたりの発言:(00:00:01)\r\n 絵文字?とユーロ?\r\n";
        EXPECT_EQ(result.Stdout, RunOn({"--no-shorten"}, Sjis(replaced), TSource::Pipe).Stdout);
        EXPECT_EQ(result.Stderr, "mirelo-log-convert: 変換できない文字 2 個を「?」に置き換えました\n");
    }
}

TEST(Encodings, Cp932KnownAfterTheFirstPieceIsConvertedWhole) {
    // Settled far past the first piece: what was read so far is read again,
    // then the reading goes on; no byte may be lost or doubled where the two
    // meet.
    std::string ascii;
    while (ascii.size() < 300'000) ascii += "name" + std::to_string(ascii.size()) + "\r\n a line\r\n";
    const std::string log = ascii + Sjis(Utf8SampleLog()) + ascii;
    std::string expected;
    TStringOut out{expected};
    (void)ConvertText(log, TConvertOptions{}, kCrLf, out);
    for (const TSource source : {TSource::File, TSource::Pipe}) {
        const TRunResult result = RunOn({}, log, source);
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_TRUE(result.Stdout == expected)
            << "output differs; sizes " << result.Stdout.size() << " and " << expected.size();
    }
}

TEST(Encodings, GivenEncodingOverridesDetection) {
    // A UTF-8 log read as code page 932: its bytes as they are, mark and
    // all, with widths in bytes, as the engine converts code page 932.
    const std::string log = kMark + Utf8SampleLog();
    std::string expected;
    TStringOut out{expected};
    (void)ConvertText(log, TConvertOptions{}, kCrLf, out);
    for (const TSource source : {TSource::File, TSource::Pipe}) {
        const TRunResult result = RunOn({"--encoding", "cp932"}, log, source);
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Stdout, expected);
        EXPECT_NE(result.Stdout, RunOn({}, log, source).Stdout);
    }
}

}  // namespace
