// The built mirelo-log-convert on UTF-8 logs and with its output in the other
// encoding: detection, the byte-order mark, transcoding and the count of what
// was replaced, from a file and through a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/LogStream.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/CaseName.h"
#include "tests/support/SampleLog.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFiles.h"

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

// UTF-16 bytes of UTF-8 text, by hand: each character's code units, little-
// or big-endian; "\xED\xA0\x80"-style bytes stand for a lone surrogate.
std::string Utf16Of(const std::string& utf8, bool big) {
    std::string out;
    const auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[at]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        unsigned c = n == 1 ? b : b & (0xFFu >> (n + 1));
        for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3Fu);
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
        at += n;
    }
    return out;
}

// A UTF-16 log (Windows Notepad's "Unicode", either byte order) converts by
// the UTF-8 rules and is written back in UTF-16 with its mark; an unpaired
// surrogate (here in a name, so that its columns count) comes back as it
// was. Taken as code page 932, every line of it would be a speaker line and
// the output empty.
TEST(Encodings, Utf16LogConvertsAsItsUtf8Form) {
    const std::string lone = "\xED\xA0\x80";  // U+D800 alone
    const std::string log = Utf8SampleLog() + "名" + lone + "の発言:(00:00:01)\r\n 𐐷です\r\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--no-shorten", "--keep-time", "--space"}}) {
        std::vector<std::string> utf8Args = args;
        utf8Args.insert(utf8Args.end(), {"--encoding", "utf-8"});
        const TRunResult utf8 = RunOn(utf8Args, log, TSource::Pipe);
        ASSERT_EQ(utf8.ExitCode, 0);
        ASSERT_NE(utf8.Stdout.find(lone), std::string::npos);
        for (const bool big : {false, true}) {
            const std::string mark = big ? "\xFE\xFF" : "\xFF\xFE";
            for (const TSource source : {TSource::File, TSource::Pipe}) {
                SCOPED_TRACE(testing::Message() << "big-endian " << big << ", pipe " << (source == TSource::Pipe));
                const TRunResult result = RunOn(args, mark + Utf16Of(log, big), source);
                EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
                EXPECT_TRUE(result.Stdout == mark + Utf16Of(utf8.Stdout, big));
                EXPECT_EQ(result.Stderr, "");
            }
            // Named instead of marked; and written in UTF-8.
            std::vector<std::string> named = args;
            named.insert(named.end(), {"--encoding", big ? "utf-16be" : "utf-16le"});
            EXPECT_TRUE(RunOn(named, Utf16Of(log, big), TSource::Pipe).Stdout == mark + Utf16Of(utf8.Stdout, big));
            named.insert(named.end(), {"--output-encoding", "utf-8"});
            EXPECT_TRUE(RunOn(named, mark + Utf16Of(log, big), TSource::File).Stdout == utf8.Stdout);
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
