// Checks the engine and the command line against a second, deliberately
// plain implementation of the conversion rules, on thousands of random logs
// that lean on the edge cases: bad bytes, NUL, CR-only breaks, lines longer
// than 4096 bytes, names of exactly the width, markers at the start and
// twice, runs of lead bytes, and every option combination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ConvertLog.h"
#include "ConvertText.h"
#include "LineSplit.h"
#include "RunProgram.h"
#include "Sjis.h"

namespace {

struct RefOptions {
    bool dropTime;
    bool shorten;
    int widthIndex;
    bool tab;
};

// The rules step by step, written for clarity and nothing else.
namespace reference {

const std::string kMarker = "\x82\xCC\x94\xAD\x8C\xBE:(";  // の発言:(

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2u : 1u;
        } else {
            current += c;
            ++i;
        }
    }
    if (!current.empty()) lines.push_back(current);  // an empty last line means the text ended with a break
    return lines;
}

bool InLeadSet(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsLeadByteAt(const std::string& text, long k) {
    long run = 0;
    for (long j = k - 1; j >= 1 && InLeadSet(text[static_cast<std::size_t>(j - 1)]); --j) ++run;
    if (run % 2 == 1) return false;
    return InLeadSet(text[static_cast<std::size_t>(k - 1)]);
}

long MarkerPosition(const std::string& line) {
    const std::size_t found = line.find(kMarker);
    return found == std::string::npos ? 0 : static_cast<long>(found) + 1;
}

bool IsSpeakerLine(const std::string& line) { return line.empty() || line[0] != ' '; }

std::vector<std::string> Convert(const std::vector<std::string>& input, const RefOptions& o) {
    if (input.empty()) return {Sjis("変換するデータ無し")};
    const std::string S = o.tab ? "\t" : " ";
    long W = 0;
    if (o.shorten) {
        W = o.widthIndex + 1;
    } else {
        for (const std::string& line : input)
            if (IsSpeakerLine(line) && MarkerPosition(line) > W) W = MarkerPosition(line);
    }
    const std::string B(static_cast<std::size_t>(W + (o.dropTime ? 0 : 10)), ' ');
    std::string N;
    std::vector<std::string> output;
    for (const std::string& L : input) {
        if (IsSpeakerLine(L)) {
            const long p = MarkerPosition(L);
            N = p > 1 ? L.substr(0, static_cast<std::size_t>(p - 1)) : "";
            const std::string T = L.size() < 10 ? L : L.substr(L.size() - 10);
            if (p != 0) {
                if (static_cast<long>(N.size()) < W)
                    N += std::string(static_cast<std::size_t>(W) - N.size(), ' ');
                else if (W >= 1 && IsLeadByteAt(L, W))
                    N = L.substr(0, static_cast<std::size_t>(W - 1)) + S;
                else
                    N = L.substr(0, static_cast<std::size_t>(W));
                if (!o.dropTime) N += T;
            }
        } else {
            output.push_back((N.empty() ? B : N) + S + L);
            N.clear();
        }
    }
    return output;
}

std::string Saved(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace reference

// Random logs built from the pieces where conversions go wrong.
class RandomLog {
public:
    explicit RandomLog(unsigned seed) : rng_(seed) {}

    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

    std::string Make(long width) {
        std::string text;
        if (Below(50) == 0) return text;  // no lines at all
        const std::uint32_t lines = Below(40);
        for (std::uint32_t i = 0; i < lines; ++i) {
            text += Below(5) < 2 ? MessageLine() : SpeakerLine(width);
            text += Break();
        }
        if (Below(40) == 0) text += SpeakerLine(width) + std::string(4500 + Below(4000), 'x');  // long
        if (Below(2) == 0 && !text.empty()) text.pop_back();  // no final break (or half of a CR LF)
        return text;
    }

private:
    char Byte() {
        switch (Below(12)) {
            case 0:
            case 1:
            case 2: return static_cast<char>(Below(2) ? 0x81 + Below(0x9F - 0x81 + 1) : 0xE0 + Below(0xFC - 0xE0 + 1));
            case 3: return static_cast<char>(0x40 + Below(0x3F));  // a trail byte
            case 4: return "\x80\xA0\xFD\xFE\xFF"[Below(5)];      // never valid alone
            case 5: return '\0';
            case 6: return Below(2) ? ' ' : '\t';
            case 7: return "\x82\xCC:("[Below(4)];                  // pieces of the marker
            default: return static_cast<char>('a' + Below(26));
        }
    }

    std::string Bytes(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += Byte();
        return s;
    }

    // Mostly around the width, so that exact, longer and shorter names with a
    // double-byte character at the cut all come up.
    std::string Name(long width) {
        const long length = Below(3) == 0 ? Below(26) : std::max(0L, width + static_cast<long>(Below(5)) - 2);
        std::string name;
        while (static_cast<long>(name.size()) < length) {
            if (Below(3) == 0) {  // a run of lead-set bytes
                for (std::uint32_t n = 1 + Below(5); n > 0; --n) name += static_cast<char>(0x81 + Below(0x1F));
            } else {
                name += Byte();
            }
        }
        name.resize(static_cast<std::size_t>(length));
        if (!name.empty() && name[0] == ' ') name[0] = 'n';  // a speaker line, not a message line
        return name;
    }

    std::string SpeakerLine(long width) {
        const std::string& marker = reference::kMarker;
        switch (Below(12)) {
            case 0: return "";
            case 1: return "\t" + Bytes(Below(10));
            case 2: return "\x81\x40" + Bytes(Below(10));  // full-width space
            case 3: return marker + Bytes(Below(12));       // marker at the start
            case 4: return Name(width) + marker + Bytes(Below(4)) + marker + "12:34:56)";
            case 5: return Name(width) + marker.substr(0, 7) + "12:34:56)";  // marker cut short
            case 6: return Name(width) + marker.substr(0, Below(8));          // shorter than the time field
            case 7: return "n" + Bytes(Below(20));
            default: return Name(width) + marker + (Below(4) ? "12:34:56)" : Bytes(Below(14)));
        }
    }

    std::string MessageLine() { return " " + Bytes(Below(30)); }

    std::string Break() {
        switch (Below(6)) {
            case 0: return "\n";
            case 1: return "\r";
            default: return "\r\n";
        }
    }

    std::mt19937 rng_;
};

// Every combination: time kept or dropped, TAB or space, and names measured
// or cut to each width from no entry (-1) to "20".
std::vector<RefOptions> AllOptions() {
    std::vector<RefOptions> all;
    for (bool dropTime : {true, false})
        for (bool tab : {true, false}) {
            all.push_back({dropTime, false, 11, tab});
            for (int index = -1; index < 20; ++index) all.push_back({dropTime, true, index, tab});
        }
    return all;
}

TConvertOptions Engine(const RefOptions& o) {
    TConvertOptions options;
    options.DropTime = o.dropTime;
    options.ShortenNames = o.shorten;
    options.WidthIndex = o.widthIndex;
    options.TabSeparator = o.tab;
    return options;
}

std::string Describe(const std::string& log, const RefOptions& o) {
    std::string text = "options: dropTime=" + std::to_string(o.dropTime) + " shorten=" + std::to_string(o.shorten) +
                       " widthIndex=" + std::to_string(o.widthIndex) + " tab=" + std::to_string(o.tab) + "\nlog: ";
    for (const char c : log) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x21 && b < 0x7F) {
            text += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            text += hex;
        }
    }
    return text;
}

struct StringOut {
    std::string bytes;
    void Append(std::string_view s) { bytes.append(s); }
    void Append(char c) { bytes.push_back(c); }
};

long WidthFor(const RefOptions& o, RandomLog& random) {
    return o.shorten ? o.widthIndex + 1 : 1 + static_cast<long>(random.Below(20));
}

TEST(Differential, EngineMatchesTheRulesOnRandomLogs) {
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(20240601);
    for (int i = 0; i < 4000; ++i) {
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        const std::string log = random.Make(WidthFor(o, random));
        const std::vector<std::string> expected = reference::Convert(reference::Lines(log), o);

        StringOut streamed;
        ConvertText(log, Engine(o), streamed);
        ASSERT_EQ(streamed.bytes, reference::Saved(expected)) << "log " << i << "\n" << Describe(log, o);
        ASSERT_EQ(ConvertLog(SplitLines(log), Engine(o)).Lines, expected) << "log " << i << "\n" << Describe(log, o);
    }
}

// The command line converts the input piece by piece as it is read, and a
// pipe's input moves when its block grows: feed random pieces, each time from
// a fresh copy, and compare with the rules applied to the whole text.
TEST(Differential, ConversionInPiecesMatchesTheRules) {
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(4242);
    for (int i = 0; i < 3000; ++i) {
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        const std::string log = random.Make(WidthFor(o, random));
        StringOut out;
        TStreamConversion<StringOut> conversion(Engine(o), out);
        const std::uint32_t largestPiece = 1 + random.Below(i % 2 == 0 ? 8 : 200);
        for (std::size_t have = 0; have < log.size();) {
            have = std::min(log.size(), have + 1 + random.Below(largestPiece));
            const std::string moved = log.substr(0, have);
            conversion.Take(moved);
        }
        conversion.Finish(std::string(log));
        ASSERT_EQ(out.bytes, reference::Saved(reference::Convert(reference::Lines(log), o)))
            << "log " << i << ", pieces up to " << largestPiece << " bytes\n" << Describe(log, o);
    }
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
    const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                      ("mirelo-differential-" + std::to_string(::getpid()) + ".log");
    const std::vector<RefOptions> options = AllOptions();
    RandomLog random(7);
    for (int i = 0; i < 300; ++i) {
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        const std::string text = random.Make(WidthFor(o, random));
        std::vector<std::string> argv = CommandFor(o);
        TRunOptions run;
        if (i % 2 == 0) {
            run.Stdin = text;  // half through a pipe, half from a file
        } else {
            std::ofstream(log, std::ios::binary) << text;
            argv.push_back(log.string());
        }
        const TRunResult result = RunProgram(argv, run);
        ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
        ASSERT_EQ(result.Stdout, reference::Saved(reference::Convert(reference::Lines(text), o)))
            << "log " << i << "\n" << Describe(text, o);
    }
    std::filesystem::remove(log);
}

}  // namespace
