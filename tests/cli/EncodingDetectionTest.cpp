// The one detection of a log's encoding, as people meet it: the converter
// reading through a pipe whose reads cut a byte-order mark, damaged UTF-8
// with the converter's warning and the window's count, and the window's
// document and the converter writing the same file for the same log.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "document/Document.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/SampleLog.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace std::string_literals;

const std::string kProgram = MIRELO_LOG_CONVERT;

// The sample log in UTF-8, every line followed by CR LF.
std::string Utf8SampleLog() {
    std::string text;
    for (const std::string& line : kSampleLogLines) text += line + "\r\n";
    return text;
}

// UTF-16 bytes of valid UTF-8 text, little- or big-endian.
std::string Utf16Of(const std::string& utf8, bool big) {
    std::string out;
    const auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const TUtf8Unit u = DecodeUtf8Unit(utf8, at);
        if (u.Char >= 0x10000) {
            unit(0xD800 + ((u.Char - 0x10000) >> 10));
            unit(0xDC00 + ((u.Char - 0x10000) & 0x3FF));
        } else {
            unit(u.Char);
        }
        at += u.Size;
    }
    return out;
}

// The converter with its standard input fed in two writes: `split` bytes,
// then, once it has had time to read them alone, the rest (the reads of the
// pipe then cut the input there, as `(head -c1; sleep; tail -c +2) |` does).
TRunResult RunSplit(std::vector<std::string> args, const std::string& input, std::size_t split) {
    args.insert(args.begin(), kProgram);
    TRunOptions run;
    int calls = 0;
    std::string first = input.substr(0, split), rest = input.substr(split);
    run.StdinSource = [&]() -> std::string_view {
        switch (calls++) {
        case 0:
            return first;
        case 1:
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return rest;
        default:
            return {};
        }
    };
    return RunProgram(args, run);
}

TRunResult RunFile(std::vector<std::string> args, const std::string& input, const std::string& locale = "ja_JP.UTF-8") {
    TTempDir dir;
    WriteFile(dir.Path() / "log.txt", input);
    args.insert(args.begin(), kProgram);
    args.push_back((dir.Path() / "log.txt").string());
    TRunOptions run;
    run.Locale = locale;
    return RunProgram(args, run);
}

// What the window writes for a log file: Load, Convert, Save, with the
// window's start-up options.
struct TWindowRun {
    std::string Saved;
    std::uint64_t KeptBytes = 0;
};

TWindowRun RunWindow(const std::string& input) {
    TTempDir dir;
    WriteFile(dir.Path() / "log.txt", input);
    TDocument document;
    std::u16string text;
    TStringSink sink(text);
    TWindowRun run;
    const TLoadResult loaded = document.Load(dir.Path() / "log.txt", {}, sink);
    EXPECT_TRUE(loaded.Ok());
    run.KeptBytes = loaded.KeptBytes;
    std::u16string output;
    TStringSink outputSink(output);
    EXPECT_TRUE(document.Convert(TConvertOptions{}, {}, {}, outputSink).Ok());
    EXPECT_TRUE(document.Save(dir.Path() / "out.txt", {}).Ok());
    run.Saved = ReadFile(dir.Path() / "out.txt");
    return run;
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kFeff = "\xEF\xBB\xBF";  // U+FEFF in UTF-8, as text after a mark

struct MarkedLog {
    const char* name;
    std::string bytes;
};

std::vector<MarkedLog> MarkedLogs() {
    const std::string log = Utf8SampleLog();
    return {
        {"Utf16Le", "\xFF\xFE" + Utf16Of(log, false)},
        {"Utf16Be", "\xFE\xFF" + Utf16Of(log, true)},
        {"Utf8", kUtf8Mark + log},
        // U+FEFF right after the mark: text, the first character of the first line.
        {"Utf16LeFeffAfterTheMark", "\xFF\xFE" + Utf16Of(kFeff + log, false)},
        {"Utf8FeffAfterTheMark", kUtf8Mark + kFeff + log},
    };
}

// A pipe's first read may hold one byte of a mark, or two of the UTF-8 one:
// the output is the same as from the file, with the encoding detected or
// given, at every split through the marks and the character after them.
TEST(EncodingDetection, SplitReadsThroughTheMarkGiveTheFilesBytes) {
    const std::string utf8Output = RunFile({"--encoding", "utf-8"}, Utf8SampleLog()).Stdout;
    ASSERT_NE(utf8Output, "");
    for (MarkedLog& log : MarkedLogs()) {
        SCOPED_TRACE(log.name);
        const TRunResult whole = RunFile({}, log.bytes);
        ASSERT_EQ(whole.ExitCode, 0);
        ASSERT_EQ(whole.Stderr, "");
        const std::string name = log.name;
        // A UTF-16 log comes out in UTF-16 after one mark; the UTF-8 mark is written again.
        const std::string expected = name == "Utf16Le"   ? "\xFF\xFE" + Utf16Of(utf8Output, false)
                                     : name == "Utf16Be" ? "\xFE\xFF" + Utf16Of(utf8Output, true)
                                     : name == "Utf8"    ? kUtf8Mark + utf8Output
                                                         : whole.Stdout;
        EXPECT_TRUE(whole.Stdout == expected);
        const std::string given = name.starts_with("Utf16Le")   ? "utf-16le"
                                  : name.starts_with("Utf16Be") ? "utf-16be"
                                                                : "utf-8";
        for (const std::size_t split : {1u, 2u, 3u, 4u, 5u}) {
            for (const bool named : {false, true}) {
                SCOPED_TRACE(testing::Message() << "first read " << split << " bytes, encoding given " << named);
                const TRunResult piped =
                    RunSplit(named ? std::vector<std::string>{"--encoding", given} : std::vector<std::string>{},
                             log.bytes, split);
                EXPECT_EQ(piped.ExitCode, 0);
                EXPECT_TRUE(piped.Stdout == whole.Stdout)
                    << "sizes " << piped.Stdout.size() << " and " << whole.Stdout.size();
            }
        }
    }
}

// Only the first mark is the file's: a U+FEFF after it is text, in UTF-8 and
// in UTF-16 alike, and the window writes the converter's bytes.
TEST(EncodingDetection, FeffAfterTheMarkIsTextInTheWindowAndOnTheCommandLine) {
    for (const MarkedLog& log : MarkedLogs()) {
        SCOPED_TRACE(log.name);
        const TRunResult converted = RunFile({}, log.bytes);
        ASSERT_EQ(converted.ExitCode, 0);
        EXPECT_TRUE(RunWindow(log.bytes).Saved == converted.Stdout);
    }
    const std::string log = Utf8SampleLog();
    // The U+FEFF stays, after the one mark, in front of the first name.
    const std::string out16 = RunFile({}, "\xFF\xFE" + Utf16Of(kFeff + log, false)).Stdout;
    EXPECT_TRUE(out16.starts_with("\xFF\xFE\xFF\xFE")) << out16.substr(0, 8);
    EXPECT_FALSE(out16.starts_with("\xFF\xFE\xFF\xFE\xFF\xFE"));
    const std::string out8 = RunFile({}, kUtf8Mark + kFeff + log).Stdout;
    EXPECT_TRUE(out8.starts_with(kUtf8Mark + kFeff));
    EXPECT_FALSE(out8.starts_with(kUtf8Mark + kFeff + kFeff));
}

struct DamagedCase {
    const char* name;
    std::string log;
    std::uint64_t kept;
};

// A UTF-8 log with a byte that is not UTF-8, or cut off inside its last
// character, keeps its names: the converter writes what --encoding utf-8
// writes, the bad bytes as they were, and says so; the window writes the same
// file and gets the count for its notice.
TEST(EncodingDetection, DamagedUtf8KeepsTheNamesAndTheBytes) {
    const std::string log = Utf8SampleLog();
    const std::size_t name = log.find("の発言");
    ASSERT_NE(name, std::string::npos);
    std::string badByte = log;
    badByte.insert(name, "\xA1");  // a code page 932 byte (｡) inside the first name
    const DamagedCase cases[] = {
        {"OneBadByte", badByte, 1},
        // A download stopped short: the last line cut inside あ (E3 81 82).
        {"CutInsideTheLastCharacter", log + "次郎の発言:(12:40:00)\r\n ま\xE3\x81", 2},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRunResult given = RunFile({"--encoding", "utf-8"}, c.log);
        ASSERT_EQ(given.ExitCode, 0);
        ASSERT_EQ(given.Stderr, "");
        const TRunResult detected = RunFile({}, c.log);
        EXPECT_EQ(detected.ExitCode, 0);
        EXPECT_EQ(detected.Stdout, given.Stdout);
        EXPECT_EQ(detected.Stderr, "mirelo-log-convert: UTF-8 として読みました: UTF-8 でない " +
                                       std::to_string(c.kept) + " バイトはそのまま残しました\n");
        EXPECT_EQ(RunFile({}, c.log, "C").Stderr, "mirelo-log-convert: read as UTF-8: " + std::to_string(c.kept) +
                                                      " bytes that are not UTF-8 are kept as they are\n");
        // Names are there, the bad byte in its place; and the same through a pipe.
        EXPECT_NE(detected.Stdout.find("太郎"), std::string::npos);
        if (c.kept == 1) {
            EXPECT_NE(detected.Stdout.find("\xA1"), std::string::npos);
        }
        EXPECT_EQ(RunSplit({}, c.log, 1).Stdout, given.Stdout);
        const TWindowRun window = RunWindow(c.log);
        EXPECT_EQ(window.Saved, given.Stdout);
        EXPECT_EQ(window.KeptBytes, c.kept);
    }
}

}  // namespace
