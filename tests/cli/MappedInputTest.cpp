// A big log is converted where it is mapped. A log that becomes shorter
// meanwhile must not end the converter with SIGBUS, nor write what the
// pages past its new end read as (zeros): the output stops, and the message
// says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/cli/RunProgram.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MIRELO_LOG_CONVERT;

TEST(MappedInput, ThatShrinksWhileConvertedStopsWithAMessageAndWritesNoZeros) {
    TTempDir temp;
    const fs::path log = temp.Path() / "log.txt", fifo = temp.Path() / "out", errors = temp.Path() / "errors.txt";
    // 32 MB of code page 932: 太郎の発言:(12:34:56) and a message line.
    std::string one;
    for (int i = 0; i < 1000; ++i)
        one += "\x91\xBE\x98\x59\x82\xCC\x94\xAD\x8C\xBE:(12:34:56)\r\n hello " + std::to_string(i) + "\r\n";
    std::string bytes;
    while (bytes.size() < (std::size_t{32} << 20)) bytes += one;
    WriteFile(log, bytes);
    // The whole output, read as one stream (no mapping).
    const TRunResult whole = RunProgram({kProgram, "-j1", log.string()});
    ASSERT_EQ(whole.ExitCode, 0);

    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Through a FIFO that is read slowly, so that the converter is still at
    // the file's start when it shrinks.
    const int pid = StartProgram({"/bin/sh", "-c",
                                  "LC_ALL=C; export LC_ALL; unset LANGUAGE; exec \"$0\" -j4 \"$1\" >\"$2\" 2>\"$3\"",
                                  kProgram, log.string(), fifo.string(), errors.string()});
    const int in = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    std::string out;
    char buffer[65536];
    const auto readSome = [&] {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got > 0) out.append(buffer, static_cast<std::size_t>(got));
        return got > 0;
    };
    while (out.size() < (std::size_t{1} << 20) && readSome()) {}
    fs::resize_file(log, std::size_t{4} << 20);
    while (readSome()) {}
    ::close(in);
    const TRunResult run = WaitProgram(pid);

    EXPECT_EQ(run.Signal, 0);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ReadFile(errors), "mirelo-log-convert: the file " + log.string() + " became shorter while it was read\n");
    EXPECT_LT(out.size(), whole.Stdout.size());
    EXPECT_TRUE(whole.Stdout.starts_with(out)) << "the output is not the start of the whole output";
}

}  // namespace
