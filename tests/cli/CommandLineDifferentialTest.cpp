// The built command line against the plain reading of the rules in
// ReferenceConversion.h, on random logs through a pipe and from a file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/RunProgram.h"
#include "tests/support/ReferenceConversion.h"

namespace {

// Names only the settings that depart from the program's defaults, so a run with time dropped,
// names shortened and a tab also tests that those defaults hold. The width option counts from 1:
// widthIndex 0 becomes "--width 1".
std::vector<std::string> CommandFor(const RefOptions& o) {
    std::vector<std::string> argv = {MIRELO_LOG_CONVERT};
    if (!o.dropTime) argv.emplace_back("--keep-time");
    if (o.shorten)
        argv.insert(argv.end(), {"--width", std::to_string(o.widthIndex + 1)});
    else
        argv.emplace_back("--no-shorten");
    if (!o.tab) argv.emplace_back("--space");
    return argv;
}

TEST(Differential, CommandLineMatchesTheRulesOnRandomLogs) {
    // The process id keeps test processes that run at the same time from writing to one another's
    // log.
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("mirelo-differential-" + std::to_string(::getpid()) + ".log");
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(7);
    for (int i = 0; i < 300; ++i) {
        // The option sets are taken in turn, starting again from the first when the list is used
        // up.
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        const std::string text = random.Make(WidthFor(o, random));
        std::vector<std::string> argv = CommandFor(o);
        TRunOptions run;
        if (i % 2 == 0) {
            run.Stdin = text;  // half through a pipe, half from a file
        } else {
            // The unnamed stream closes at the end of this statement, so the whole log is in the
            // file before the program opens it.
            std::ofstream(log, std::ios::binary) << text;
            argv.push_back(log.string());
        }
        const TRunResult result = RunProgram(argv, run);
        ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
        ASSERT_EQ(result.Stdout, reference::Saved(reference::Convert(reference::Lines(text), o))) << "log " << i << "\n"
                                                                                                  << Describe(text, o);
    }
    std::filesystem::remove(log);
}

}  // namespace
