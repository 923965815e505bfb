// The parallel conversion of a file gives the bytes of one sequential run.
// MIRELO_PIECE_BYTES makes the pieces a few dozen bytes, so that small logs
// are cut at many speaker lines and every shape meets a cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/RunProgram.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MIRELO_LOG_CONVERT;

class ParallelConversion : public testing::Test {
protected:
    ParallelConversion() { ::setenv("MIRELO_PIECE_BYTES", "48", 1); }
    ~ParallelConversion() override { ::unsetenv("MIRELO_PIECE_BYTES"); }

    // The output of the log in `bytes` with these options, on four threads
    // or on one (the sequential path).
    std::string Converted(const std::string& bytes, std::vector<std::string> args, const char* jobs) {
        WriteFile(log_, bytes);
        args.insert(args.begin(), kProgram);
        args.push_back(jobs);
        args.push_back(log_.string());
        const TRunResult result = RunProgram(args);
        EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
        return result.Stdout;
    }

    TTempDir temp_;
    const fs::path log_ = temp_.Path() / "log.txt";
};

std::vector<std::string> ArgsFor(const RefOptions& o) {
    std::vector<std::string> args;
    if (!o.dropTime) args.emplace_back("--keep-time");
    if (o.shorten)
        args.insert(args.end(), {"--width", std::to_string(o.widthIndex + 1)});
    else
        args.emplace_back("--no-shorten");
    if (!o.tab) args.emplace_back("--space");
    return args;
}

// Random code page 932 logs under every option, against the plain reading
// of the rules.
TEST_F(ParallelConversion, MatchesTheRulesOnRandomLogs) {
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(23);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const RefOptions& o = options[i];
        std::string text;
        while (text.size() < 2000) text += random.Make(WidthFor(o, random));
        ASSERT_EQ(Converted(text, ArgsFor(o), "-j4"), reference::Saved(reference::Convert(reference::Lines(text), o)))
            << "options " << i << "\n"
            << Describe(text, o);
    }
}

// The shapes where a cut could go wrong, in each encoding in and out:
// breaks of every kind (a CR LF split by a cut would be two lines), runs of
// empty lines, message lines with no speaker line to cut at, names of
// characters of no width, a byte-order mark, and no break at the end.
TEST_F(ParallelConversion, EveryShapeAndEncodingGivesTheSequentialBytes) {
    const std::string speaker =
        "\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80:(12:34:56)";                 // 太郎の発言:(
    const std::string zeroWidth = "\xE2\x80\x8B\xE2\x80\x8B\xE2\x80\x8B\xE2\x80\x8B\xE2\x80\x8B";  // U+200B x5
    struct Shape {
        const char* name;
        std::string text;  // UTF-8
    };
    std::string breaks, empty, messages, names;
    for (int i = 0; i < 20; ++i) {
        breaks += speaker + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n") + " hello " + std::to_string(i) + "\r";
        empty += speaker + "\r\n" + std::string(static_cast<std::size_t>(i), '\n') + " x\r\n";
        messages += " a message line that no speaker line starts " + std::to_string(i) + "\r\n";
        names += zeroWidth + std::string(static_cast<std::size_t>(i), 'n') + zeroWidth +
                 "\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80:(12:34:56)\r\n talk\r\n";
    }
    const std::vector<Shape> shapes = {
        {"Breaks", breaks},
        {"EmptyLines", empty},
        {"OnlyMessages", speaker + "\r\n" + messages},
        {"ZeroWidthNames", names},
        {"ByteOrderMark", "\xEF\xBB\xBF" + breaks},
        {"NoFinalBreak", empty + speaker},
    };
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--no-shorten"}, {"--keep-time", "--space", "--width", "3"}, {"--width", "0"}};
    const std::vector<std::string> encodings = {"utf-8", "cp932", "utf-16le", "utf-16be"};
    for (const Shape& shape : shapes) {
        for (const std::string& in : encodings) {
            // The same text in the input's encoding, by the program itself.
            const std::string text = in == "utf-8" ? shape.text : [&] {
                WriteFile(log_, shape.text);
                return RunProgram({kProgram, "--width=0", "--output-encoding", in, log_.string()}).Stdout;
            }();
            for (const std::vector<std::string>& set : optionSets) {
                for (const std::string& out : {in, std::string("utf-8")}) {
                    SCOPED_TRACE(std::string(shape.name) + " " + in + " to " + out + " " +
                                 (set.empty() ? "" : set.front()));
                    std::vector<std::string> args = set;
                    args.push_back("--output-encoding=" + out);
                    EXPECT_EQ(Converted(text, args, "-j4"), Converted(text, args, "-j1"));
                }
            }
        }
    }
}

}  // namespace
