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
    // Remarks of three pieces each: a piece's end finds its last speaker
    // line near its start and looks further on.
    std::string longRemarks;
    for (int i = 0; i < 6; ++i)
        longRemarks += speaker + "\r\n" + (i % 2 == 0 ? " a remark of about three pieces of bytes " : " short\r\n") +
                       std::string(i % 2 == 0 ? 100 : 0, 'r') + "\r\n";
    const std::vector<Shape> shapes = {
        {"Breaks", breaks},
        {"EmptyLines", empty},
        {"OnlyMessages", speaker + "\r\n" + messages},
        {"MessagesAfterPieces", breaks + speaker + "\r\n" + messages + breaks},
        {"LongRemarks", longRemarks},
        {"ZeroWidthNames", names},
        {"ByteOrderMark", "\xEF\xBB\xBF" + breaks},
        {"NoFinalBreak", empty + speaker},
        {"EndsInAMessageLine", breaks + " the last line has no break"},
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

// A text with no place to cut after some pieces is converted by one stream
// from there; with names not shortened and one name wider than a field is
// held, that stream reads the name back from the file, at offsets that
// count from where it starts, after the pieces before it.
TEST_F(ParallelConversion, OneStreamAfterThePiecesReadsItsNamesBackFromWhereItStarts) {
    // A name of 1.2 MB: wider than a field held as bytes, and no place to
    // cut for far more than four pieces.
    std::string name;
    while (name.size() < 1'200'000) name += "name" + std::to_string(name.size()) + ' ';
    struct TEncoded {
        const char* encoding;
        std::string marker;  // の発言
        std::string taro;    // 太郎
    };
    const TEncoded encodings[] = {
        {"cp932", "\x82\xCC\x94\xAD\x8C\xBE", "\x91\xBE\x98\x59"},
        {"utf-8", "\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80", "\xE5\xA4\xAA\xE9\x83\x8E"},
    };
    for (const TEncoded& e : encodings) {
        SCOPED_TRACE(e.encoding);
        std::string text;
        for (int i = 0; i < 6; ++i) text += e.taro + e.marker + ":(12:34:56)\r\n remark " + std::to_string(i) + "\r\n";
        text += name + e.marker + ":(01:02:03)\r\n the long one speaks\r\n and again\r\n";
        const std::string one = Converted(text, {"--no-shorten"}, "-j1");
        EXPECT_GT(one.size(), 8 * name.size());  // eight lines, each with the widest field
        EXPECT_TRUE(Converted(text, {"--no-shorten"}, "-j4") == one) << "not the bytes of one stream";
    }
}

// The bounds of a big text's pieces are found in rounds of 65,536 pieces:
// a log of more pieces than that, whose second round starts inside a
// remark, gives the bytes of one stream.
TEST_F(ParallelConversion, MorePiecesThanOneRoundOfBoundsGiveTheSequentialBytes) {
    RandomLog random(7);
    const RefOptions o = AllOptions().front();
    std::string text;
    while (text.size() < 4'000'000) text += random.Make(WidthFor(o, random));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"--no-shorten"}}) {
        SCOPED_TRACE(args.empty() ? "shortened" : args.front());
        EXPECT_TRUE(Converted(text, args, "-j4") == Converted(text, args, "-j1")) << "not the bytes of one stream";
    }
}

}  // namespace

// A big log that its first piece does not settle is converted as UTF-8 at
// once into an output that can be started again (-o), and again as code
// page 932 when the whole log says so. Each case is a log far longer than
// that first piece, damaged only after it, against the same log converted
// by one stream after its detection (-j1 to standard output): the same
// bytes, the same notices.
TEST(GuessedUtf8, GivesTheBytesOfTheDetectionForEveryEnding) {
    TTempDir temp;
    const fs::path log = temp.Path() / "log.txt", out = temp.Path() / "out.txt";
    const std::string speaker =
        "\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80:(12:34:56)\r\n";  // 太郎の発言:(
    std::string valid;                                                                  // 600 kB of UTF-8
    while (valid.size() < 1'500'000)
        valid += speaker + " \xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\r\n";
    std::string ascii;  // as long, and not one byte of two or more
    while (ascii.size() < 1'500'000) ascii += "taro\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80:(12:34:56)\r\n hello\r\n";
    ascii.erase(0, ascii.find('\n') + 1);
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
    // One byte 0xFF after the space of each of the last message lines but
    // one: each exactly one byte that is not UTF-8, all after the first
    // piece.
    const auto damaged = [&](std::size_t bytes) {
        std::string text = valid;
        std::size_t at = text.size() - 1;
        for (std::size_t i = 0; i < bytes; ++i) {
            at = text.rfind("\n ", at - 1);
            text.insert(at + 2, "\xFF");
        }
        return text;
    };
    struct TCase {
        const char* name;
        std::string text;
        bool utf8;  // what the detection of the whole log says
    };
    const TCase cases[] = {
        {"valid UTF-8", valid, true},
        {"one late byte that is not UTF-8", damaged(1), true},
        {"sixteen late bytes", damaged(16), true},
        {"seventeen late bytes", damaged(17), false},
        {"a character cut off at the end", valid + "\xE3\x81", true},
        {"plain ASCII", ascii, false},
        {"few characters for the bytes that are not UTF-8", ascii + "\xE3\x81\x82\xE3\x81\x82 \xFF\xFF\r\n", false},
    };
    ::setenv("MIRELO_PIECE_BYTES", "4096", 1);
    for (const TCase& c : cases) {
        WriteFile(log, c.text);
        for (const std::vector<std::string>& extra :
             std::vector<std::vector<std::string>>{{}, {"--output-encoding=utf-16le"}, {"--keep-time", "--space"}}) {
            SCOPED_TRACE(std::string(c.name) + (extra.empty() ? "" : " " + extra.front()));
            std::vector<std::string> one{kProgram, "-j1"}, cores{kProgram, "-j4", "-o", out.string()};
            one.insert(one.end(), extra.begin(), extra.end());
            cores.insert(cores.end(), extra.begin(), extra.end());
            one.push_back(log.string());
            cores.push_back(log.string());
            // Old bytes, more of them than the output: none may be left.
            WriteFile(out, std::string(4'000'000, 'o'));
            const TRunResult expected = RunProgram(one);
            const TRunResult got = RunProgram(cores);
            EXPECT_EQ(got.ExitCode, 0) << got.Stderr;
            EXPECT_EQ(got.Stderr, expected.Stderr);
            if (!extra.empty() && extra.front() == "--output-encoding=utf-16le") {
                const std::string kon("\x53\x30\x93\x30", 4);  // こん in UTF-16LE
                EXPECT_EQ(expected.Stdout.find(kon) != std::string::npos, c.utf8) << "read as UTF-8";
            }
            EXPECT_TRUE(ReadFile(out) == expected.Stdout) << "the output differs from the detected log's";
            // To /dev/null, which keeps nothing to take back: the same
            // notices, of the encoding detected only.
            std::vector<std::string> toNull(cores.begin(), cores.end());
            toNull.erase(toNull.begin() + 2, toNull.begin() + 4);
            TRunOptions null;
            null.StdoutPath = "/dev/null";
            const TRunResult discarded = RunProgram(toNull, null);
            EXPECT_EQ(discarded.ExitCode, 0);
            EXPECT_EQ(discarded.Stderr, expected.Stderr);
        }
    }
    ::unsetenv("MIRELO_PIECE_BYTES");
}
