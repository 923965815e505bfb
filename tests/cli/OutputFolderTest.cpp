// --output-dir: many logs in one call, each into the folder under its own
// name, as the files on disk show them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/RunProgram.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MIRELO_LOG_CONVERT;

TRunOptions English() {
    TRunOptions run;
    run.Locale = "C";
    return run;
}

class OutputFolder : public testing::Test {
protected:
    OutputFolder() {
        fs::create_directory(in_);
        fs::create_directory(out_);
    }
    TTempDir temp_;
    const fs::path in_ = temp_.Path() / "in";
    const fs::path out_ = temp_.Path() / "out";
};

// 200 random logs, names measured (each log read twice) and a space
// between the columns, from four threads: every output holds its own log's
// conversion, and nothing else is in the folder.
TEST_F(OutputFolder, EachLogGetsItsOwnBytes) {
    const RefOptions options{true, false, 0, false};
    RandomLog random(11);
    std::vector<std::string> argv = {kProgram, "--no-shorten", "--space", "--jobs=4", "--output-dir=" + out_.string()};
    std::vector<std::string> expected;
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "log" + std::to_string(i) + ".txt";
        const std::string text = random.Make(WidthFor(options, random));
        WriteFile(in_ / name, text);
        argv.push_back((in_ / name).string());
        expected.push_back(reference::Saved(reference::Convert(reference::Lines(text), options)));
        names.insert(name);
    }
    const TRunResult result = RunProgram(argv);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, "");
    ASSERT_EQ(FilesIn(out_), names);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ReadFile(out_ / ("log" + std::to_string(i) + ".txt")), expected[static_cast<std::size_t>(i)])
            << "log " << i;
}

// A log that cannot be read is named; the others are converted whole, an
// existing output is replaced as -o replaces one (its mode kept), and the
// exit status says that not all went through.
TEST_F(OutputFolder, AFailingLogLeavesTheOthersWhole) {
    const std::string log = "n\x82\xCC\x94\xAD\x8C\xBE:(12:34:56)\r\n hello\r\n";
    WriteFile(in_ / "a.txt", log);
    WriteFile(in_ / "c.txt", log + log);
    fs::create_directory(in_ / "b.txt");
    WriteFile(out_ / "c.txt", "old");
    fs::permissions(out_ / "c.txt", static_cast<fs::perms>(0640));
    const TRunResult one = RunProgram({kProgram, (in_ / "a.txt").string()});
    const TRunResult two = RunProgram({kProgram, (in_ / "c.txt").string()});

    const TRunResult folder = RunProgram({kProgram, "--output-d", out_.string(), (in_ / "a.txt").string(),
                                          (in_ / "b.txt").string(), (in_ / "c.txt").string()},
                                         English());
    EXPECT_EQ(folder.ExitCode, 1);
    EXPECT_EQ(folder.Stderr,
              "mirelo-log-convert: cannot open the file " + (in_ / "b.txt").string() + ": Is a directory\n");
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(ReadFile(out_ / "a.txt"), one.Stdout);
    EXPECT_EQ(ReadFile(out_ / "c.txt"), two.Stdout);
    EXPECT_EQ(fs::status(out_ / "c.txt").permissions(), static_cast<fs::perms>(0640));
}

// A folder where an output would land on an input, or two inputs that would
// give one output, refuse the whole call before anything is written.
TEST_F(OutputFolder, RefusesToWriteOverAnInput) {
    const std::string log = "n\x82\xCC\x94\xAD\x8C\xBE:(12:34:56)\r\n hello\r\n";
    fs::create_directory(in_ / "sub");
    WriteFile(in_ / "a.txt", log);
    WriteFile(in_ / "b.txt", log);
    WriteFile(in_ / "sub" / "a.txt", log);
    fs::create_directory(in_ / "link");
    fs::create_hard_link(in_ / "b.txt", in_ / "link" / "a.txt");
    const std::string a = (in_ / "a.txt").string(), b = (in_ / "b.txt").string(),
                      subA = (in_ / "sub" / "a.txt").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"OwnFolder",
         {"--output-dir", in_.string(), b, a},
         "mirelo-log-convert: the output of " + b + " in the folder " + in_.string() +
             " would replace an input file\n"},
        // The folder holds another input under this one's name: a link.
        {"AnotherInput",
         {"--output-dir=" + (in_ / "link").string(), a, b},
         "mirelo-log-convert: the output of " + a + " in the folder " + (in_ / "link").string() +
             " would replace an input file\n"},
        {"SameName",
         {"--output-dir", out_.string(), a, b, subA},
         "mirelo-log-convert: two input files have the name of " + subA + ": their outputs in " + out_.string() +
             " would be one file\n"},
        {"NoFolder",
         {"--output-dir", (out_ / "none").string(), a},
         "mirelo-log-convert: cannot use the folder " + (out_ / "none").string() + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const TRunResult result = RunProgram(argv, English());
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Stderr, c.message);
        EXPECT_EQ(FilesIn(out_), std::set<std::string>{});
        EXPECT_EQ(FilesIn(in_), (std::set<std::string>{"a.txt", "b.txt", "link", "sub"}));
        EXPECT_EQ(ReadFile(in_ / "a.txt"), log);
        EXPECT_EQ(ReadFile(in_ / "b.txt"), log);
        EXPECT_EQ(ReadFile(in_ / "sub" / "a.txt"), log);
    }
}

}  // namespace
