// The driver writes the lines of a run into a buffer of its own, in fixed
// moves, and takes short speaker lines 64 bytes at a time. These check the
// bytes of those roads against the plain reading of the rules: runs of
// message lines across 64-byte blocks and across pieces, lines of exactly 64
// bytes and about it, a CR at a block's end before its LF, runs and lines and
// fields larger than the buffer, and the 64-byte searches against the
// searches they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "conversion/LogStream.h"
#include "conversion/NameField.h"
#include "conversion/NameWidth.h"
#include "conversion/SpeakerMarker.h"
#include "tests/support/PieceCopyingOut.h"
#include "tests/support/ReferenceConversion.h"

namespace {

// The rules' bytes for a log, each line followed by lineEnd.
std::string Expected(const std::string& log, const RefOptions& o, std::string_view lineEnd) {
    std::string bytes;
    for (const std::string& line : reference::Convert(reference::Lines(log), o)) {
        bytes += line;
        bytes += lineEnd;
    }
    return bytes;
}

// Converts log cut into pieces at the given places, each piece a view into
// one copy of the whole log (so that the bytes after a piece are there to be
// misread, as in a mapped file), into an output that takes runs and copies
// 64 bytes at a time, and expects `want`.
void ExpectEveryOutputGives(const std::string& log, const TConvertOptions& options, std::string_view lineEnd,
                            const std::vector<std::size_t>& cuts, const std::string& want, const std::string& what) {
    const std::size_t width = MeasureNameWidth(log, options.Encoding);
    const std::string held = log + std::string(64, '\n');  // breaks past the text, never to be read as lines
    const auto convert = [&](auto& out) {
        TLogStream stream(options, width, lineEnd, out);
        std::size_t at = 0;
        for (const std::size_t cut : cuts) {
            stream.Take(std::string_view(held).substr(at, cut - at));
            at = cut;
        }
        stream.Take(std::string_view(held).substr(at, log.size() - at));
        (void)stream.Finish();
    };
    std::string copied;
    TPieceCopyingOut copyingOut{copied};
    convert(copyingOut);
    ASSERT_EQ(copied, want) << what;
}

// The same, against the rules' bytes for a code page 932 log.
void ExpectEveryOutputGives(const std::string& log, const RefOptions& o, std::string_view lineEnd,
                            const std::vector<std::size_t>& cuts, const std::string& what) {
    ExpectEveryOutputGives(log, Engine(o), lineEnd, cuts, Expected(log, o, lineEnd), what + "\n" + Describe(log, o));
}

const char* const kBreaks[] = {"\r\n", "\n", "\r"};

// A remark with message lines of every length from 1 to 70 bytes (break not
// counted), after a speaker line whose length moves the lines' starts across
// a block: every line end, a CR LF cut by a block's end among them, falls on
// every place in a 64-byte block. Whole, and cut into two pieces at every byte
// of the first 200.
TEST(RunWriting, MessageLinesOfEveryLengthAcrossBlocksAndPieces) {
    const std::vector<RefOptions> options = AllOptions();
    std::size_t n = 0;
    for (std::size_t lead = 0; lead < 64; lead += 7) {
        for (std::size_t kind = 0; kind < 3; ++kind) {
            const RefOptions& o = options[n++ % options.size()];
            std::string log = std::string(1 + lead, 'n') + reference::kMarker + "12:34:56)\r\n";
            for (std::size_t length = 1; length <= 70; ++length) {
                log += ' ' + std::string(length - 1, static_cast<char>('a' + length % 26));
                log += kBreaks[(kind + length) % 3];
            }
            log += "Hanako" + reference::kMarker + "01:02:03)\r\n x\r\n";
            for (const std::string_view lineEnd : {kCrLf, kLf}) {
                ExpectEveryOutputGives(log, o, lineEnd, {}, "whole");
                for (std::size_t cut = 1; cut < std::min<std::size_t>(log.size(), 200); ++cut)
                    ExpectEveryOutputGives(log, o, lineEnd, {cut}, "cut at " + std::to_string(cut));
            }
        }
    }
}

// Speaker lines of 50 to 70 bytes, whose marker sits at every place near the
// end and whose names are runs of lead-set bytes cut at the width, with a
// marker cut short and a second one, under every option: the 64-byte road of
// a short speaker line and the long one give the same fields.
TEST(RunWriting, SpeakerLinesAboutSixtyFourBytes) {
    const std::vector<RefOptions> options = AllOptions();
    std::mt19937 random(64);
    for (std::size_t i = 0; i < 3000; ++i) {
        const RefOptions& o = options[i % options.size()];
        const std::size_t size = 50 + random() % 21;
        std::string line;
        while (line.size() < size) {
            switch (random() % 4) {
            case 0:
                line += static_cast<char>(0x81 + random() % 0x1F);
                break;
            case 1:
                line += static_cast<char>(0xE0 + random() % 0x1D);
                break;
            case 2:
                line += reference::kMarker.substr(0, 1 + random() % 8);
                break;
            default:
                line += static_cast<char>('a' + random() % 26);
                break;
            }
        }
        line.resize(size);
        if (random() % 2 == 0) {
            // The marker somewhere in its last 30 bytes.
            const std::size_t at = size - 8 - random() % 22;
            line.replace(at, 8, reference::kMarker);
        }
        const std::string log = line + "\r\n a\r\n b\r\n";
        ExpectEveryOutputGives(log, o, kCrLf, {}, "line " + std::to_string(i));
    }
}

// A run whose output fills the buffer many times and a message line larger
// than the whole buffer; then, with names measured, a name field larger than
// the buffer in front of every line. Whole and in three pieces.
TEST(RunWriting, RunsLinesAndFieldsLargerThanTheBuffer) {
    std::string runs = "Taro" + reference::kMarker + "12:34:56)\r\n";
    for (std::size_t i = 0; i < 6000; ++i) runs += ' ' + std::string(i % 90, 'm') + kBreaks[i % 3];
    runs += ' ' + std::string(100000, 'L') + "\r\n a\r\n";
    const std::string wideName = "Taro" + reference::kMarker + "12:34:56)\r\n a\r\n" + std::string(70000, 'N') +
                                 reference::kMarker + "12:34:56)\r\n b\r\n c\n d\r";
    for (const bool dropTime : {true, false}) {
        for (const auto& [log, shorten] : {std::pair{runs, true}, std::pair{wideName, false}}) {
            const RefOptions o{dropTime, shorten, 11, true};
            ExpectEveryOutputGives(log, o, kCrLf, {}, "whole");
            ExpectEveryOutputGives(log, o, kLf, {log.size() / 3, log.size() / 2}, "in three pieces");
        }
    }
}

// A UTF-8 log of names and remarks of every length in bytes about 64, with
// characters of one to four bytes, mixed breaks and empty lines: the run
// road gives what the line-by-line road (an output that takes no runs)
// gives, under every option, whole and in two pieces.
TEST(RunWriting, Utf8RunsGiveWhatLinesGive) {
    const std::vector<RefOptions> options = AllOptions();
    const char* const characters[] = {"a", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", ":", "("};
    std::mt19937 random(8);
    for (std::size_t i = 0; i < 300; ++i) {
        TConvertOptions o = Engine(options[i % options.size()]);
        o.Encoding = TEncoding::Utf8;
        std::string log;
        const auto text = [&](std::size_t bytes) {
            std::string t;
            while (t.size() < bytes) t += characters[random() % 6];
            return t;
        };
        for (int line = 0; line < 12; ++line) {
            switch (random() % 5) {
            case 0:
                log += text(random() % 40) + std::string(kSpeechMarkerUtf8) + "12:34:56)";
                break;
            case 1:
                log += text(random() % 70);  // a speaker line without the marker, or an empty one
                break;
            default:
                log += ' ' + text(50 + random() % 30);
                break;
            }
            log += kBreaks[random() % 3];
        }
        for (const std::string_view lineEnd : {kCrLf, kLf}) {
            std::string want;
            TStringOut wantOut{want};
            (void)ConvertText(log, o, lineEnd, wantOut);
            ExpectEveryOutputGives(log, o, lineEnd, {}, want, "log " + std::to_string(i) + " whole");
            const std::size_t cut = random() % (log.size() + 1);
            ExpectEveryOutputGives(log, o, lineEnd, {cut}, want,
                                   "log " + std::to_string(i) + " cut at " + std::to_string(cut));
        }
    }
}

// The 64-byte searches find what the searches over the line find, at every
// size up to 64 and for every k, on lines thick with the marker's bytes and
// with lead-set runs.
TEST(RunWriting, SixtyFourByteSearchesMatchTheLineSearches) {
    std::mt19937 random(932);
    const std::string pieces = reference::kMarker + std::string(kSpeechMarkerUtf8) + "\x81\x9F\xE0\xFC\x80\x40 :(";
    for (int i = 0; i < 20000; ++i) {
        char block[64];
        for (char& byte : block) byte = pieces[random() % pieces.size()];
        if (random() % 3 == 0) {
            const std::string_view marker = random() % 2 ? std::string_view(reference::kMarker) : kSpeechMarkerUtf8;
            const std::size_t at = random() % (64 - marker.size() + 1);
            std::copy(marker.begin(), marker.end(), block + at);
        }
        const std::size_t size = random() % 65;
        const std::string_view line(block, size);
        ASSERT_EQ(FindSpeechMarkerIn64<kSpeechMarker>(block, size), FindSpeechMarker(line))
            << "size " << size << " in " << testing::PrintToString(std::string(block, 64));
        ASSERT_EQ(FindSpeechMarkerIn64<kSpeechMarkerUtf8>(block, size), FindSpeechMarker(line, kSpeechMarkerUtf8))
            << "size " << size << " in " << testing::PrintToString(std::string(block, 64));
        const std::size_t k = 1 + random() % 64;
        ASSERT_EQ(IsLeadByteAtIn64(block, k), IsLeadByteAt(std::string_view(block, 64), k))
            << "k " << k << " in " << testing::PrintToString(std::string(block, 64));
    }
}

}  // namespace
