// Runs the built mirelo-log-convert as a user would: options, standard input
// and output, files, exit codes, messages, and failures part way.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/OptionTable.h"
#include "cli/Usage.h"
#include "conversion/LogStream.h"
#include "encoding/Columns.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/CaseName.h"
#include "tests/support/SampleLog.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MIRELO_LOG_CONVERT;

// The sample log as a file holds it: every line followed by CR LF.
std::string SampleLog() {
    std::string text;
    for (const std::string& line : kSampleLogLines) text += Sjis(line) + "\r\n";
    return text;
}

// Expected lines are written in UTF-8 like this source, then turned into the bytes the program
// writes for a code page 932 log, with CR LF after the last line too.
std::string Saved(const std::vector<std::string>& utf8Lines) {
    std::string text;
    for (const std::string& line : utf8Lines) text += Sjis(line) + "\r\n";
    return text;
}

// googletest builds a new fixture for each test, so each one starts with a temporary folder of its
// own and may use the same file names as the others.
class CommandLine : public testing::Test {
protected:
    TTempDir temp_;
    // Bound from temp_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    const fs::path& dir_ = temp_.Path();
};

class Options : public CommandLine, public testing::WithParamInterface<TSampleCase> {};

// Runs each sample case from a file, with the options before the file name. Standard error must
// stay empty, so a conversion that also prints a warning fails.
TEST_P(Options, ChangeTheOutputAsInTheWindow) {
    const fs::path in = dir_ / "log.txt";
    WriteFile(in, SampleLog());
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    argv.push_back(in.string());
    const TRunResult result = RunProgram(argv);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.Stdout, Saved(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Sample, Options, testing::ValuesIn(kSampleCases), CaseName());

TEST_F(CommandLine, ReadsStandardInputWithoutFileOrWithDash) {
    // Names are filled up to 12 columns. 太郎 takes 4 and gets 8 spaces; ながいなまえ takes 12 and gets
    // none. Further lines of the same speaker start with 12 spaces in place of the name.
    const std::string expected =
        Saved({"太郎        \t こんにちは", "            \t 元気？", "ながいなまえ\t はい", "            \t 続き"});
    for (const std::vector<std::string>& argv : {std::vector<std::string>{kProgram}, {kProgram, "-"}}) {
        TRunOptions run;
        run.Stdin = SampleLog();
        const TRunResult result = RunProgram(argv, run);
        EXPECT_EQ(result.ExitCode, 0);
        // The argument count tells in a failure which form was run: 1 is without a file, 2 is with
        // the dash.
        EXPECT_EQ(result.Stdout, expected) << argv.size();
    }
}

// No data is not an error: the answer is one line of notice, in code page 932 like other output.
// The second run checks that --no-shorten, which needs all names before it can write, also copes
// with having none.
TEST_F(CommandLine, EmptyInputGivesTheNotice) {
    const fs::path empty = dir_ / "empty.txt";
    WriteFile(empty, "");
    const std::string notice = Saved({"変換するデータ無し"});
    EXPECT_EQ(RunProgram({kProgram}).Stdout, notice);
    const TRunResult fromFile = RunProgram({kProgram, "--no-shorten", empty.string()});
    EXPECT_EQ(fromFile.ExitCode, 0);
    EXPECT_EQ(fromFile.Stdout, notice);
}

TEST_F(CommandLine, LargeInputThroughAPipeMatchesTheEngine) {
    // Several megabytes: many pieces, lines across pieces, a copy of the
    // pipe's input for the second pass, and output that crosses the
    // writer's block size many times.
    std::string log;
    // Each round mixes the three line ends: CR LF in the sample, LF after the speaker line and CR
    // after the message. The message grows by one x per round (round 2 ends in " xx" and CR), so
    // line ends keep moving against any fixed block size.
    for (int i = 0; log.size() < 5'000'000; ++i)
        log += SampleLog() + Sjis("名前" + std::to_string(i) + "の発言:(00:00:00)\n ") +
               std::string(static_cast<std::size_t>(i % 9000), 'x') + "\r";
    // The expected text comes from the conversion code called in this process, so the test checks
    // how the program feeds and writes large data, not the conversion rules themselves.
    std::string expected;
    TStringOut out{expected};
    TConvertOptions options;
    // Must agree with the --no-shorten given to the program below, or two different conversions
    // would be compared.
    options.ShortenNames = false;
    (void)ConvertText(log, options, kCrLf, out);

    TRunOptions run;
    run.Stdin = log;
    const TRunResult result = RunProgram({kProgram, "--no-shorten"}, run);
    EXPECT_EQ(result.ExitCode, 0);
    // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of megabytes of text.
    EXPECT_TRUE(result.Stdout == expected)
        << "output differs; sizes " << result.Stdout.size() << " and " << expected.size();
}

TEST_F(CommandLine, WritesTheOutputFileAndNothingElse) {
    const fs::path in = dir_ / "log.txt", out = dir_ / "out.txt";
    WriteFile(in, SampleLog());
    const TRunResult result = RunProgram({kProgram, "-o", out.string(), in.string()});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, "");
    // The same input converted to standard output is the measure: -o may change where the bytes
    // go, but not the bytes.
    EXPECT_EQ(ReadFile(out), RunProgram({kProgram, in.string()}).Stdout);
    // Comparing the whole set of names also catches a temporary file that was not renamed or
    // removed.
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"log.txt", "out.txt"}));

    // A new file gets the usual permission bits, not the 0600 of a
    // temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mask can only be read by setting it, hence the change to 0 and back above. With a mask
    // of 022 the expected bits are 0666 & ~022 = 0644.
    EXPECT_EQ(fs::status(out).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(CommandLine, ReplacedOutputKeepsItsPermissionBits) {
    const fs::path in = dir_ / "log.txt", out = dir_ / "out.txt";
    WriteFile(in, SampleLog());
    WriteFile(out, "old");
    // With the common mask 022 a new file would get 0644, so 0640 shows whether the bits were
    // carried over from the old file.
    fs::permissions(out, static_cast<fs::perms>(0640));
    ASSERT_EQ(RunProgram({kProgram, "-o", out.string(), in.string()}).ExitCode, 0);
    EXPECT_EQ(fs::status(out).permissions(), static_cast<fs::perms>(0640));
    // Without this, a program that never touched the file would pass the check of the bits.
    EXPECT_NE(ReadFile(out), "old");
}

TEST_F(CommandLine, OutputThroughALinkReplacesItsTarget) {
    const fs::path in = dir_ / "log.txt", target = dir_ / "target.txt", link = dir_ / "link.txt";
    WriteFile(in, SampleLog());
    WriteFile(target, "old");
    fs::create_symlink(target, link);
    ASSERT_EQ(RunProgram({kProgram, "-o", link.string(), in.string()}).ExitCode, 0);
    // is_symlink looks at the link itself and does not follow it, so this fails if the output was
    // renamed over the link instead of over its target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), RunProgram({kProgram, in.string()}).Stdout);
}

TEST_F(CommandLine, InputMayBeOverwrittenByItsOwnOutput) {
    const fs::path file = dir_ / "log.txt";
    WriteFile(file, SampleLog());
    // Converted before the overwriting run, because afterwards the original log no longer exists.
    // The test holds only if the program does not empty or replace the file before it has read it.
    const std::string expected = RunProgram({kProgram, file.string()}).Stdout;
    ASSERT_EQ(RunProgram({kProgram, "-o", file.string(), file.string()}).ExitCode, 0);
    EXPECT_EQ(ReadFile(file), expected);
}

// What the program says about itself and about bad usage, in English under
// the C locale and in Japanese under a Japanese one, the system's reason
// included.
struct LanguageCase {
    const char* name;
    friend void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }
    const char* locale;
    std::vector<std::string> args;  // "{dir}" stands for the test's folder
    int exitCode;
    std::string out;  // what standard output starts with
    std::string err;  // all of standard error, "{dir}" for the folder
};

class Language : public CommandLine, public testing::WithParamInterface<LanguageCase> {
protected:
    // Replaces the first "{dir}" only (5 is its length), so a text may hold one at most. Text
    // without it comes back unchanged.
    std::string WithDir(std::string text) const {
        if (const std::size_t at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, dir_.string());
        return text;
    }
};

TEST_P(Language, AnswersInTheLocalesLanguage) {
    const LanguageCase& c = GetParam();
    std::vector<std::string> argv = {kProgram};
    for (const std::string& arg : c.args) argv.push_back(WithDir(arg));
    TRunOptions run;
    run.Locale = c.locale;
    const TRunResult result = RunProgram(argv, run);
    EXPECT_EQ(result.ExitCode, c.exitCode);
    EXPECT_TRUE(result.Stdout.starts_with(c.out)) << result.Stdout;
    // Compared whole, so a case with an empty err also demands that nothing is printed there.
    EXPECT_EQ(result.Stderr, WithDir(c.err));
    if (c.args == std::vector<std::string>{"--help"}) {
        // Every option of the table, and nothing else is needed to find them.
        for (const TOptionSpec& option : OptionTable())
            EXPECT_NE(result.Stdout.find(OptionSyntax(option)), std::string::npos) << option.Long;
    }
}

// Bad usage exits with 2, a file that cannot be opened with 1. A long option may be cut short
// while it stays unique: --wid is taken as --width, and its message gives the full name and
// refuses 30 as above 20. --out fits three options and is refused before its value matters.
INSTANTIATE_TEST_SUITE_P(
    Table, Language,
    testing::Values(
        LanguageCase{"HelpInEnglish", "C", {"--help"}, 0, "Usage: mirelo-log-convert [OPTION]... [IN]\nAlign ", ""},
        LanguageCase{
            "HelpInJapanese", "ja_JP.UTF-8", {"--help"}, 0, "使い方: mirelo-log-convert [オプション]... [IN]\n", ""},
        LanguageCase{"Version",
                     "C",
                     {"--version"},
                     0,
                     "mirelo-log-convert (Mirelo Log Editor) 1.0.0.0\n"
                     "Copyright (C) 2026 The Mirelo Log Editor developers.\n"
                     "License MIT: <https://opensource.org/license/mit>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n",
                     ""},
        LanguageCase{"UsageErrorInEnglish",
                     "C",
                     {"--fast", "in.txt"},
                     2,
                     "",
                     "mirelo-log-convert: unknown option: --fast\n"
                     "Try 'mirelo-log-convert --help' for more information.\n"},
        LanguageCase{"UsageErrorInJapanese",
                     "ja_JP.UTF-8",
                     {"--wid=30"},
                     2,
                     "",
                     "mirelo-log-convert: --width には 0 から 20 の数が要ります: 30\n"
                     "詳しくは mirelo-log-convert --help を見てください。\n"},
        LanguageCase{
            "AmbiguousPrefixInEnglish",
            "C",
            {"--out", "x"},
            2,
            "",
            "mirelo-log-convert: option --out is ambiguous: it could be --output-encoding, --output, --output-dir\n"
            "Try 'mirelo-log-convert --help' for more information.\n"},
        LanguageCase{"ReasonInEnglish",
                     "C",
                     {"{dir}/none.txt"},
                     1,
                     "",
                     "mirelo-log-convert: cannot open the file {dir}/none.txt: No such file or directory\n"},
        LanguageCase{"ReasonInJapanese",
                     "ja_JP.UTF-8",
                     {"{dir}/none.txt"},
                     1,
                     "",
                     "mirelo-log-convert: ファイル {dir}/none.txt は開けません: "
                     "そのようなファイルやディレクトリはありません\n"}),
    CaseName());

// /dev/full can be opened, but every write to it fails as on a full disk. Help text is short and
// may sit in a buffer until the end, so the program has to notice a failing flush as well.
TEST_F(CommandLine, HelpThatCannotBeWrittenFails) {
    TRunOptions run;
    run.StdoutPath = "/dev/full";
    EXPECT_EQ(RunProgram({kProgram, "--help"}, run).ExitCode, 1);
}

// Each answer that goes to standard output says when it could not go
// there, in the user's words for the reason; a closed standard output is
// named as such, not taken for the input file that got its descriptor.
TEST_F(CommandLine, StandardOutputThatCannotTakeTheAnswerIsNamed) {
    const fs::path in = dir_ / "log.txt";
    WriteFile(in, SampleLog());
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        bool closed;  // >&- rather than >/dev/full
        std::string err;
    };
    // The two reasons differ because the descriptors do: /dev/full is open and refuses the data,
    // while a closed standard output leaves no valid descriptor to write to.
    const std::string full = "mirelo-log-convert: error writing to (standard output): No space left on device\n";
    const std::string closed = "mirelo-log-convert: error writing to (standard output): Bad file descriptor\n";
    // The last case gives "-o -", which names standard output outright and so has to fail in the
    // same way as leaving out -o.
    for (const TCase& c : std::vector<TCase>{{"version to a full disk", {"--version"}, false, full},
                                             {"help to a full disk", {"--help"}, false, full},
                                             {"version, closed", {"--version"}, true, closed},
                                             {"conversion, closed", {in.string()}, true, closed},
                                             {"conversion with -, closed", {"-o", "-", in.string()}, true, closed}}) {
        SCOPED_TRACE(c.name);
        TRunOptions run;
        // Fixes the language, since the expected messages above are the English ones.
        run.Locale = "C";
        if (c.closed)
            run.CloseStdout = true;
        else
            run.StdoutPath = "/dev/full";
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const TRunResult result = RunProgram(argv, run);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Stderr, c.err);
    }
    // With -o, a closed standard output is no matter.
    TRunOptions run;
    // With descriptor 1 free, the system may hand that number to a file the program opens, so this
    // also checks that the output still reaches the file named by -o.
    run.CloseStdout = true;
    const TRunResult written = RunProgram({kProgram, "-o", (dir_ / "out.txt").string(), in.string()}, run);
    EXPECT_EQ(written.ExitCode, 0) << written.Stderr;
    EXPECT_EQ(ReadFile(dir_ / "out.txt").empty(), false);
}

// --help fits a terminal of 80 columns in either language (a wide
// character takes two), and ends saying where to report bugs.
TEST_F(CommandLine, HelpFitsSeventyNineColumnsAndSaysWhereToReportBugs) {
    for (const char* locale : {"C", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(locale);
        TRunOptions run;
        run.Locale = locale;
        const TRunResult result = RunProgram({kProgram, "--help"}, run);
        ASSERT_EQ(result.ExitCode, 0);
        // Split into lines so that each is measured by itself; last keeps the latest line that is
        // not empty, so blank lines at the end of the help do not hide its closing sentence.
        std::istringstream lines(result.Stdout);
        std::string line, last;
        while (std::getline(lines, line)) {
            EXPECT_LE(Utf8Columns(line), 79u) << line;
            if (!line.empty()) last = line;
        }
        // The first letter is enough to tell the two locales of this loop apart.
        EXPECT_NE(result.Stdout.find(locale[0] == 'C' ? "Report bugs" : "不具合"), std::string::npos);
        EXPECT_EQ(result.Stdout.find("Report bugs to:"), std::string::npos) << "an address in a build that sets none";
        EXPECT_TRUE(last.ends_with(locale[0] == 'C' ? "." : "。")) << last;  // a full stop: the line is whole
    }
}

// The counts in messages take the plural rule of the language.
TEST_F(CommandLine, ReplacedCharactersAreCountedInTheirPluralForm) {
    const fs::path in = dir_ / "log.txt";
    // A UTF-8 log whose remark holds characters code page 932 has not
    // (U+1F600, U+1F601); ① (U+2460) it has.
    const std::string speaker = "\xe5\xa4\xaa\xe9\x83\x8e\xe3\x81\xae\xe7\x99\xba\xe8\xa8\x80:(12:34:56)\n ";
    struct TCase {
        const char* name;
        std::string log;
        const char* locale;
        std::string err;
    };
    // In the first log only one of the two characters beyond ASCII is replaced, so the count is 1
    // and the message says "character"; the second log has two to replace and says "characters".
    // Japanese uses one form for any count.
    for (const TCase& c :
         std::vector<TCase>{{"one", "a\xe2\x91\xa0\xf0\x9f\x98\x80\n", "C",
                             "mirelo-log-convert: replaced 1 character that cannot be converted with ?\n"},
                            {"two", "a\xf0\x9f\x98\x80\xf0\x9f\x98\x81\xe2\x91\xa0\n", "C",
                             "mirelo-log-convert: replaced 2 characters that cannot be converted with ?\n"},
                            {"one in Japanese", "a\xe2\x91\xa0\xf0\x9f\x98\x80\n", "ja_JP.UTF-8",
                             "mirelo-log-convert: 変換できない文字 1 個を「?」に置き換えました\n"}}) {
        SCOPED_TRACE(c.name);
        WriteFile(in, speaker + c.log);
        TRunOptions run;
        run.Locale = c.locale;
        // Gives the value after an equals sign, where other tests pass it as an argument of its
        // own.
        const TRunResult result = RunProgram({kProgram, "--output-encoding=cp932", in.string()}, run);
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Stderr, c.err);
    }
}

// The cases are made before any fixture exists, so they cannot hold the folder's path. setUp
// receives it when the test runs, and "{dir}" marks its place in the message.
struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    // Prepares the folder and returns the arguments after the program name.
    std::function<std::vector<std::string>(const fs::path& dir)> setUp;
    int exitCode;
    std::string message;  // what standard error must contain, "{dir}" for the folder
};

class Failures : public CommandLine, public testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, ExplainAndExitWithoutOutput) {
    const FailureCase& c = GetParam();
    std::vector<std::string> argv = {kProgram};
    const std::vector<std::string> args = c.setUp(dir_);
    argv.insert(argv.end(), args.begin(), args.end());
    // Taken after setUp, so that the files and folders a case prepares are not mistaken for
    // something the program left behind.
    const std::set<std::string> before = FilesIn(dir_);

    TRunOptions run;
    // Turns a program that waits for ever, as it could on a FIFO, into a failed test instead of a
    // hanging one.
    run.Timeout = std::chrono::seconds(10);
    // No locale is chosen here. The Japanese messages in the table therefore depend on the one
    // TRunOptions has by default.
    const TRunResult result = RunProgram(argv, run);

    ASSERT_FALSE(result.TimedOut) << "the program blocked";
    EXPECT_EQ(result.ExitCode, c.exitCode) << result.Stderr;
    EXPECT_EQ(result.Stdout, "");
    std::string message = c.message;
    if (const std::size_t at = message.find("{dir}"); at != std::string::npos) message.replace(at, 5, dir_.string());
    // Only a part has to match, which lets a case leave out the program's name or the system's
    // reason, as FolderAsInput does.
    EXPECT_NE(result.Stderr.find(message), std::string::npos) << result.Stderr;
    EXPECT_EQ(FilesIn(dir_), before) << "a file was left behind";
}

// Puts a valid log in the folder and its path after the given options, so the input is in order
// and the failure has to come from the options.
std::vector<std::string> WithLog(const fs::path& dir, std::vector<std::string> args) {
    WriteFile(dir / "log.txt", SampleLog());
    args.push_back((dir / "log.txt").string());
    return args;
}

// Exit code 1 stands for files that cannot be read or created, 2 for a command line that is itself
// wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    testing::Values(
        FailureCase{"MissingInput",
                    [](const fs::path& d) { return std::vector<std::string>{(d / "none.txt").string()}; }, 1,
                    "ファイル {dir}/none.txt は開けません: そのようなファイルやディレクトリはありません"},
        FailureCase{"FolderAsInput", [](const fs::path& d) { return std::vector<std::string>{d.string()}; }, 1,
                    "ファイル {dir} は開けません"},
        FailureCase{"FifoAsInput",
                    [](const fs::path& d) {
                        ::mkfifo((d / "fifo").c_str(), 0600);
                        // Nothing ever writes to this FIFO, so an ordinary open for reading would
                        // block. The program has to refuse it without waiting.
                        return std::vector<std::string>{(d / "fifo").string()};
                    },
                    1, "ファイル {dir}/fifo は開けません"},
        FailureCase{"OutputInMissingFolder",
                    [](const fs::path& d) {
                        return WithLog(d, {"-o", (d / "no" / "out.txt").string()});
                    },
                    1, "ファイル {dir}/no/out.txt を作成できません: そのようなファイルやディレクトリはありません"},
        FailureCase{"OutputIsAFolder",
                    [](const fs::path& d) {
                        // The name given to -o is taken by a folder, which must be reported and
                        // left in place.
                        fs::create_directory(d / "sub");
                        return WithLog(d, {"-o", (d / "sub").string()});
                    },
                    1, "ファイル {dir}/sub を作成できません: ディレクトリです"},
        FailureCase{"OutputUnderAFile",
                    [](const fs::path& d) {
                        // Here a regular file stands where a folder is needed. The system gives
                        // another reason for that than for the missing folder above.
                        return WithLog(d, {"-o", (d / "log.txt" / "out.txt").string()});
                    },
                    1, "を作成できません: ディレクトリではありません"},
        FailureCase{"BadUsagePointsToHelp",
                    [](const fs::path& d) {
                        // The width is valid and the log exists, so -x alone is at fault. The line
                        // break in the message checks that the pointer to the help follows
                        // directly.
                        return WithLog(d, {"--width", "3", "-x"});
                    },
                    2, "知らないオプションです: -x\n詳しくは mirelo-log-convert --help"},
        FailureCase{"UnknownOption", [](const fs::path&) { return std::vector<std::string>{"--fast"}; }, 2, "--fast"},
        FailureCase{"UnknownEncoding",
                    [](const fs::path& d) {
                        // Encoding names are taken from a fixed list, and the message has to show
                        // that list along with the refused word.
                        return WithLog(d, {"--output-encoding", "sjis"});
                    },
                    2, "--output-encoding には cp932、utf-8、utf-16le、utf-16be のどれかが要ります: sjis\n詳しくは"}),
    CaseName());

TEST_F(CommandLine, WriteFailingPartWayLeavesTheOldOutput) {
    const fs::path in = dir_ / "log.txt", out = dir_ / "out.txt";
    std::string log;
    while (log.size() < 200'000) log += SampleLog();
    // The log has to be far larger than the size limit set below, so that the output passes the
    // limit while it is being written: 200,000 bytes against 16 * 1024 = 16,384.
    WriteFile(in, log);
    const std::string old = "the old output, kept byte for byte\r\n";
    WriteFile(out, old);

    // SIGXFSZ keeps its default (die) here: the program must ignore it itself
    // and see the write fail instead.
    TRunOptions run;
    run.FileSizeLimit = 16 * 1024;
    const TRunResult result = RunProgram({kProgram, "-o", out.string(), in.string()}, run);
    // Zero means the program ended by itself. Had SIGXFSZ killed it, its number would be here and
    // there would be no exit code to explain the failure.
    EXPECT_EQ(result.Signal, 0);
    EXPECT_EQ(result.ExitCode, 1);
    // The message must name the file the user asked for, whatever file the data was going to when
    // the write failed.
    EXPECT_NE(result.Stderr.find("ストリームへの書き込みエラー: " + out.string() + ": ファイルが大きすぎます"),
              std::string::npos)
        << result.Stderr;
    // The old text can survive only if the new output is written elsewhere and takes this name
    // after it is complete. The check of the folder below shows that the unfinished part is
    // removed too.
    EXPECT_EQ(ReadFile(out), old);
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"log.txt", "out.txt"}));
}

// The output of the sample is small, so with buffering the error may appear only when the last
// bytes are flushed; it must still lead to exit code 1 and a message.
TEST_F(CommandLine, WriteErrorOnStandardOutput) {
    const fs::path in = dir_ / "log.txt";
    WriteFile(in, SampleLog());
    TRunOptions run;
    run.StdoutPath = "/dev/full";
    const TRunResult result = RunProgram({kProgram, in.string()}, run);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Stderr.find("ストリームへの書き込みエラー"), std::string::npos) << result.Stderr;
}

}  // namespace
