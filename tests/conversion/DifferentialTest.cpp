// Checks the engine against a second, deliberately plain implementation of
// the conversion rules, on thousands of random logs that lean on the edge
// cases: bad bytes, NUL, CR-only breaks, lines far longer than a piece, names
// of exactly the width, markers at the start and twice, runs of lead bytes,
// and every option combination; whole, and in pieces of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "conversion/LogStream.h"
#include "conversion/NameWidth.h"
#include "tests/support/PieceCopyingOut.h"
#include "tests/support/ReferenceConversion.h"

namespace {

TEST(Differential, EngineMatchesTheRulesOnRandomLogs) {
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(20240601);
    for (int i = 0; i < 4000; ++i) {
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        const std::string log = random.Make(WidthFor(o, random));
        const std::vector<std::string> expected = reference::Convert(reference::Lines(log), o);

        std::string whole;
        TStringOut out{whole};
        (void)ConvertText(log, Engine(o), kCrLf, out);
        ASSERT_EQ(whole, reference::Saved(expected)) << "log " << i << "\n" << Describe(log, o);
        ASSERT_EQ(ConvertLog(SplitLines(log), Engine(o)).Lines, expected) << "log " << i << "\n" << Describe(log, o);
    }
}

// The command line converts its input piece by piece as it is read, and
// holds none of a piece after its call: feed random pieces, each from a
// fresh copy that is gone afterwards, and compare with the rules applied to
// the whole text.
TEST(Differential, ConversionInPiecesMatchesTheRules) {
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(4242);
    for (int i = 0; i < 3000; ++i) {
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        const std::string log = random.Make(WidthFor(o, random));
        const std::uint32_t largestPiece = 1 + random.Below(i % 2 == 0 ? 8 : 200);
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t size = std::min<std::size_t>(log.size() - at, 1 + random.Below(largestPiece));
            pieces.push_back(log.substr(at, size));
            at += size;
        }

        TNameWidthMeasure measure;
        for (const std::string& piece : pieces) measure.Take(std::string(piece));
        const std::size_t width = measure.Finish();
        ASSERT_EQ(width, MeasureNameWidth(log)) << "log " << i << "\n" << Describe(log, o);

        std::string converted;
        TStringOut out{converted};
        TLogStream stream(Engine(o), width, kCrLf, out);
        for (const std::string& piece : pieces) stream.Take(std::string(piece));
        const TStreamResult result = stream.Finish();
        EXPECT_EQ(result.NoData, log.empty());
        ASSERT_EQ(converted, reference::Saved(reference::Convert(reference::Lines(log), o)))
            << "log " << i << ", pieces up to " << largestPiece << " bytes\n"
            << Describe(log, o);
    }
}

// A name wider than the engine holds as bytes: the fields are written in
// parts, and in pieces with a way to read the input again, the long name is
// read again rather than kept. Every road must give the rules' bytes.
TEST(Differential, NamesTooWideToHoldMatchTheRules) {
    std::mt19937 random(99);
    for (int i = 0; i < 6; ++i) {
        const RefOptions o{i % 2 == 0, false, 11, i % 3 != 0};
        std::string longName(std::size_t{1} << 20 | static_cast<std::size_t>(random() % 5000), 'n');
        // A run of lead bytes across the end of what a part holds.
        for (std::size_t at = (std::size_t{64} << 10) - 3; at < (std::size_t{64} << 10) + 3; ++at)
            longName[at] = '\x82';
        const std::string log = " before any name\r\nab" + reference::kMarker + "12:34:56)\r\n first\r\n second\n" +
                                longName + reference::kMarker + "23:45:01)\r\n long one\r\n\r\n after an empty line\r" +
                                "cd" + reference::kMarker + "(x)\n last";
        const std::string expected = reference::Saved(reference::Convert(reference::Lines(log), o));

        std::string whole;
        TStringOut wholeOut{whole};
        (void)ConvertText(log, Engine(o), kCrLf, wholeOut);
        EXPECT_TRUE(whole == expected) << "whole text, case " << i;

        const TReadBack readBack = [&log](std::uint64_t offset, char* into, std::size_t size) {
            if (offset + size > log.size()) return EIO;
            std::memcpy(into, log.data() + offset, size);
            return 0;
        };
        for (const bool withReadBack : {false, true}) {
            const std::size_t piece = 1 + random() % (std::size_t{300} << 10);
            std::string converted;
            TStringOut out{converted};
            TLogStream stream(Engine(o), MeasureNameWidth(log), kCrLf, out, withReadBack ? readBack : TReadBack{});
            for (std::size_t at = 0; at < log.size(); at += piece) stream.Take(log.substr(at, piece));
            EXPECT_EQ(stream.Finish().ReadBackError, 0);
            EXPECT_TRUE(converted == expected)
                << "case " << i << ", pieces of " << piece << " bytes, read back " << withReadBack;
        }
    }
}

// A name longer than a width too wide to hold (the input changed between
// measuring and converting, say) is cut by the same rule, wherever byte W
// lies: whole, in pieces, and in pieces that keep only the name's start.
TEST(Differential, CutOfANameWiderThanHeld) {
    const std::size_t width = (std::size_t{1} << 20) + 100;
    struct Cut {
        const char* name;
        std::string bytes;  // the speaker line's name, longer than W
        std::size_t keep;   // how much of it the field keeps
        bool separator;     // the separator fills the last column
    };
    const std::vector<Cut> cuts = {
        // Bytes W - 2, W - 1 and W are lead-set bytes: byte W starts a pair.
        {"LeadAtW", std::string(width - 3, 'n') + "\x82\x82\x82" + "abc", width - 1, true},
        // An odd run before byte W: byte W is a second byte.
        {"TrailAtW", std::string(width - 4, 'n') + "\x82\x82\x82\x82" + "abc", width, false},
        {"AsciiAtW", std::string(width + 5, 'n'), width, false},
        // Runs of lead-set bytes before byte W that cross pieces: even, so
        // byte W starts a pair; odd, so it is a second byte.
        {"LongEvenRunAtW", std::string(width - 10001, 'n') + std::string(10001, '\x82') + "abc", width - 1, true},
        {"LongOddRunAtW", std::string(width - 10002, 'n') + std::string(10002, '\x82') + "abc", width, false},
    };
    TConvertOptions options;
    options.ShortenNames = false;
    options.TabSeparator = true;
    for (const Cut& cut : cuts) {
        const std::string log = cut.bytes + reference::kMarker + "1)\r\n x\r\n";
        const std::string expected = cut.bytes.substr(0, cut.keep) + (cut.separator ? "\t" : "") + "\t x\r\n";
        const TReadBack readBack = [&log](std::uint64_t offset, char* into, std::size_t size) {
            std::memcpy(into, log.data() + offset, size);
            return 0;
        };
        for (const std::size_t piece : {log.size(), std::size_t{4096}, std::size_t{100000}}) {
            for (const bool withReadBack : {false, true}) {
                std::string converted;
                TStringOut out{converted};
                TLogStream stream(options, width, kCrLf, out, withReadBack ? readBack : TReadBack{});
                for (std::size_t at = 0; at < log.size(); at += piece) stream.Take(log.substr(at, piece));
                EXPECT_EQ(stream.Finish().ReadBackError, 0);
                EXPECT_TRUE(converted == expected)
                    << cut.name << ", pieces of " << piece << ", read back " << withReadBack << ": got "
                    << converted.size() << " bytes for " << expected.size();
            }
        }
    }
}

TEST(Differential, AFailedReadBackIsReported) {
    const std::string log = std::string(std::size_t{2} << 20, 'n') + reference::kMarker + "1)\r\n x\r\n";
    std::string converted;
    TStringOut out{converted};
    TLogStream stream(Engine({true, false, 11, true}), MeasureNameWidth(log), kCrLf, out,
                      [](std::uint64_t, char*, std::size_t) { return EIO; });
    for (std::size_t at = 0; at < log.size(); at += 4096) stream.Take(log.substr(at, 4096));
    EXPECT_EQ(stream.Finish().ReadBackError, EIO);
}

// The marker search looks at 16 bytes at a time and finishes with a load
// that overlaps the one before: sweep the marker over every position of
// lines of every length up to 70 bytes, with colons as decoys before and
// after it and a marker cut short at the end.
TEST(Differential, MarkerSearchMatchesFind) {
    const std::string& marker = reference::kMarker;
    for (std::size_t length = 0; length <= 70; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            std::string line(length, 'x');
            for (std::size_t i = 0; i < length; i += 5) line[i] = ':';
            if (at + marker.size() <= length)
                line.replace(at, marker.size(), marker);
            else
                line.replace(at, length - at, marker.substr(0, length - at));
            const std::size_t found = line.find(marker);
            ASSERT_EQ(FindSpeechMarker(line), found == std::string::npos ? 0 : found + 1)
                << "length " << length << ", marker at " << at;
        }
    }
}

}  // namespace

namespace {

// A log of runs of bare breaks (LF, CR, CR LF and their mixtures) between
// speaker and message lines, the runs long enough to cross the line
// cutter's 64-byte blocks at every place.
std::string BreakRunLog(RandomLog& random, std::uint32_t seed) {
    static const char* const kBreaks[] = {"\n", "\r", "\r\n", "\n\r"};
    std::mt19937 pick(seed);
    std::string log;
    const int parts = 3 + static_cast<int>(pick() % 6);
    for (int part = 0; part < parts; ++part) {
        switch (pick() % 4) {
        case 0: {  // a run of bare breaks of one kind or mixed
            const std::size_t run = pick() % 150;
            const std::size_t kind = pick() % 5;
            for (std::size_t i = 0; i < run; ++i) log += kBreaks[kind < 4 ? kind : pick() % 4];
            break;
        }
        case 1:
            log += "Taro" + reference::kMarker + "12:34:56)\r\n";
            break;
        case 2:  // message lines of every length around a block
            log += std::string(1, ' ') + std::string(pick() % 130, 'a') + kBreaks[pick() % 3];
            break;
        default:
            log += random.Make(12);
            break;
        }
    }
    return log;
}

}  // namespace

// Runs of empty lines are skipped in bulk and message lines go out with
// their own break: every run of breaks, whole and cut into two pieces at
// every byte (a CR LF cut between pieces among them), with either line end
// and with an output that copies 64 bytes at a time, gives the rules' bytes.
TEST(Differential, RunsOfBreaksAtEveryBoundaryMatchTheRules) {
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(777);
    for (std::uint32_t i = 0; i < 400; ++i) {
        const RefOptions& o = options[i % options.size()];
        const std::string log = BreakRunLog(random, i);
        const std::vector<std::string> expected = reference::Convert(reference::Lines(log), o);
        std::string expectedLf;
        for (const std::string& line : expected) expectedLf += line + "\n";
        const std::size_t width = MeasureNameWidth(log);
        for (const std::string_view lineEnd : {kCrLf, kLf}) {
            const std::string& want = lineEnd == kCrLf ? reference::Saved(expected) : expectedLf;
            std::string whole;
            TPieceCopyingOut wholeOut{whole};
            (void)ConvertText(log, Engine(o), lineEnd, wholeOut);
            ASSERT_EQ(whole, want) << "log " << i << "\n" << Describe(log, o);
            TCountOut count;
            (void)ConvertText(log, Engine(o), lineEnd, count);
            ASSERT_EQ(count.Bytes, want.size()) << "log " << i << "\n" << Describe(log, o);
            for (std::size_t cut = 0; cut <= log.size(); ++cut) {
                std::string converted;
                TPieceCopyingOut out{converted};
                TLogStream stream(Engine(o), width, lineEnd, out);
                // Each piece from a copy that is gone after its call.
                stream.Take(std::string(log.substr(0, cut)));
                stream.Take(std::string(log.substr(cut)));
                (void)stream.Finish();
                ASSERT_EQ(converted, want) << "log " << i << ", cut at " << cut << "\n" << Describe(log, o);
            }
        }
    }
}
