// The command line in bounded memory: its peak resident set (ru_maxrss) stays
// under 64 MiB whatever the input's size, shape and encoding. Each input here is a few
// hundred megabytes made on the fly into a pipe (or a file), so that only the
// converter could hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ConvertLog.h"
#include "tests/cli/RunProgram.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIRELO_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRELO_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr long kPeakLimitKiB = 64 * 1024;
#ifdef MIRELO_TEST_UNDER_ASAN
// The sanitizer's shadow memory and quarantine dwarf the converter's own;
// the shapes still run, smaller, for their output.
constexpr std::size_t kInputBytes = std::size_t{24} << 20;
constexpr bool kCheckPeak = false;
#else
constexpr std::size_t kInputBytes = std::size_t{256} << 20;
constexpr bool kCheckPeak = true;
#endif

const std::string kMarker(kSpeechMarker);
const std::string kUtf8Marker(kSpeechMarkerUtf8);

// Characters of no width: U+200B ZERO WIDTH SPACE, 1365 of them.
std::string ZeroWidth() {
    std::string run;
    for (int i = 0; i < 1365; ++i) run += "\u200B";
    return run;
}

// An input made of a head, a body repeated up to a byte count, and a tail,
// handed out a block at a time.
class TGeneratedInput {
public:
    TGeneratedInput(std::string head, std::string body, std::size_t bodyBytes, std::string tail)
        : head_(std::move(head)), tail_(std::move(tail)), bodyBytes_(bodyBytes) {
        while (block_.size() < (std::size_t{1} << 20)) block_ += body;
    }
    std::size_t Size() const { return head_.size() + bodyBytes_ + tail_.size(); }
    std::string_view Next() {
        if (stage_ == 0) {
            stage_ = 1;
            if (!head_.empty()) return head_;
        }
        if (stage_ == 1) {
            if (sent_ < bodyBytes_) {
                const std::size_t n = std::min(block_.size(), bodyBytes_ - sent_);
                sent_ += n;
                return std::string_view(block_).substr(0, n);
            }
            stage_ = 2;
            if (!tail_.empty()) return tail_;
        }
        return {};
    }

private:
    std::string head_, tail_, block_;
    std::size_t bodyBytes_;
    std::size_t sent_ = 0;
    int stage_ = 0;
};

struct TShape {
    const char* name;
    friend void PrintTo(const TShape& s, std::ostream* os) { *os << s.name; }
    std::vector<std::string> args;
    std::string head, body, tail;
    // The output's size for the input's size, which tells that every byte
    // went through.
    std::size_t (*outputBytes)(std::size_t inputBytes);
};

// One line of the sample's kind: a 4-byte name and a short message.
const std::string kShortLines = "abcd" + kMarker + "12:34:56)\r\n hello there\r\n";

// The same in UTF-8: 太郎 is 6 bytes and 4 columns, padded to 12 columns
// (14 bytes); こんにちは is 15 bytes.
const std::string kUtf8Lines = "太郎の発言:(12:34:56)\r\n こんにちは\r\n";

const std::vector<TShape> kShapes = {
    // No break at all: a speaker line without a marker, which gives nothing.
    {"EndlessLineOfNuls", {}, "", std::string(4096, '\0'), "", [](std::size_t) { return std::size_t{0}; }},
    // One message line longer than memory would like: it streams through.
    {"EndlessMessageLine", {}, " ", std::string(4096, 'x'), "", [](std::size_t in) { return 12 + 1 + in + 2; }},
    // A speaker line whose name is the whole input; its name field is as
    // wide as the input, padded, and written before the one message line.
    {"HugeNameNotShortened",
     {"--no-shorten"},
     "",
     std::string(4096, 'n'),
     kMarker + "12:34:56)\r\n x\r\n",
     [](std::size_t in) { return (in - 23 + 1) + 1 + 2 + 2; }},
    {"HugeNameNotShortenedTimeKept",
     {"--no-shorten", "--keep-time"},
     "",
     std::string(4096, 'n'),
     kMarker + "12:34:56)\r\n x\r\n",
     [](std::size_t in) { return (in - 23 + 1) + 10 + 1 + 2 + 2; }},
    {"ManyShortLines", {}, "", kShortLines, "", [](std::size_t in) { return in / kShortLines.size() * 27; }},
    {"ManyShortLinesNotShortenedTimeKept",
     {"--no-shorten", "--keep-time"},
     "",
     kShortLines,
     "",
     [](std::size_t in) { return in / kShortLines.size() * (5 + 10 + 1 + 12 + 2); }},
    // UTF-8 known only at the end: through a pipe the whole input is kept
    // aside and read again.
    {"ManyShortLinesUtf8", {}, "", kUtf8Lines, "", [](std::size_t in) { return in / kUtf8Lines.size() * 33; }},
    // Measured in columns, written in code page 932.
    {"ManyShortLinesUtf8NotShortenedInCp932",
     {"--no-shorten", "--output-encoding", "cp932"},
     "",
     kUtf8Lines,
     "",
     [](std::size_t in) { return in / kUtf8Lines.size() * (5 + 1 + 11 + 2); }},
    // A UTF-8 name of characters of no width as long as the input: it never
    // reaches the width, so all of it stays in the name field ("A" and 11
    // spaces of padding), read only once.
    {"HugeZeroWidthName",
     {"--encoding", "utf-8"},
     "A",
     ZeroWidth(),
     kUtf8Marker + "12:34:56)\r\n x\r\n",
     [](std::size_t in) { return in - 10; }},
    {"HugeZeroWidthNameTimeKept",
     {"--encoding", "utf-8", "--keep-time"},
     "A",
     ZeroWidth(),
     kUtf8Marker + "12:34:56)\r\n x\r\n",
     [](std::size_t in) { return in; }},
    // Measured first, then read again: one column of padding.
    {"HugeZeroWidthNameNotShortened",
     {"--encoding", "utf-8", "--no-shorten"},
     "A",
     ZeroWidth(),
     kUtf8Marker + "12:34:56)\r\n x\r\n",
     [](std::size_t in) { return in - 20; }},
    // The line's last 10 columns are all of it: the time field is as long
    // as the input.
    {"HugeZeroWidthTimeField",
     {"--encoding", "utf-8", "--keep-time"},
     "n" + kUtf8Marker + "1",
     ZeroWidth(),
     "\r\n x\r\n",
     [](std::size_t in) { return in + 11; }},
    // ASCII, so code page 932 once the end is seen; one line as long as the
    // input, transcoded on its way out.
    {"EndlessMessageLineInUtf8",
     {"--output-encoding", "utf-8"},
     " ",
     std::string(4096, 'x'),
     "",
     [](std::size_t in) { return 12 + 1 + in + 2; }},
};

class BoundedMemory : public testing::TestWithParam<TShape> {};

// Runs the converter over the shape's input (from `input`, or standard
// input when empty) and checks its exit, its output's size and its peak.
void ConvertAndCheck(const TShape& shape, const std::string& input, TRunOptions run, std::size_t inputSize) {
    std::vector<std::string> argv = {MIRELO_LOG_CONVERT};
    argv.insert(argv.end(), shape.args.begin(), shape.args.end());
    if (!input.empty()) argv.push_back(input);
    run.KeepStdout = false;
    run.Timeout = std::chrono::seconds(120);
    const TRunResult result = RunProgram(argv, run);
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.StdoutBytes, shape.outputBytes(inputSize));
    testing::Test::RecordProperty("PeakKiB", std::to_string(result.PeakKiB));
    if (kCheckPeak) {
        EXPECT_LE(result.PeakKiB, kPeakLimitKiB);
    }
}

TEST_P(BoundedMemory, ThroughAPipe) {
    const TShape& shape = GetParam();
    // Whole lines of the body, so that the expected size is exact.
    const std::size_t body = kInputBytes / shape.body.size() * shape.body.size();
    TGeneratedInput input(shape.head, shape.body, body, shape.tail);
    TRunOptions run;
    run.StdinSource = [&input] { return input.Next(); };
    ConvertAndCheck(shape, {}, run, input.Size());
}

// A regular file is read twice where names are measured, with no copy.
TEST_P(BoundedMemory, FromAFile) {
    const TShape& shape = GetParam();
    const std::size_t body = kInputBytes / shape.body.size() * shape.body.size();
    TGeneratedInput input(shape.head, shape.body, body, shape.tail);
    TTempDir dir;
    const std::filesystem::path log = dir.Path() / "log.txt";
    {
        std::ofstream out(log, std::ios::binary);
        for (std::string_view block = input.Next(); !block.empty(); block = input.Next())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ConvertAndCheck(shape, log.string(), TRunOptions{}, input.Size());
}

INSTANTIATE_TEST_SUITE_P(Shapes, BoundedMemory, testing::ValuesIn(kShapes), CaseName());

}  // namespace
