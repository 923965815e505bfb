// A second, deliberately plain implementation of the conversion rules (the
// statement at the top of LogConverter.h, step by step, written for clarity
// and nothing else), and random logs that lean on the edge cases, for the
// differential tests of the conversion and of the command line.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "conversion/ConvertLog.h"

struct RefOptions {
    bool dropTime;
    bool shorten;
    int widthIndex;
    bool tab;
};

namespace reference {

extern const std::string kMarker;  // の発言:(

// The text's lines: a break is CR LF, LF or CR; a break at the end adds none.
std::vector<std::string> Lines(const std::string& text);
// The output lines for the input lines.
std::vector<std::string> Convert(const std::vector<std::string>& input, const RefOptions& o);
// The lines as a file holds them: each followed by CR LF.
std::string Saved(const std::vector<std::string>& lines);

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
        case 2:
            return static_cast<char>(Below(2) ? 0x81 + Below(0x9F - 0x81 + 1) : 0xE0 + Below(0xFC - 0xE0 + 1));
        case 3:
            return static_cast<char>(0x40 + Below(0x3F));  // a trail byte
        case 4:
            return "\x80\xA0\xFD\xFE\xFF"[Below(5)];  // never valid alone
        case 5:
            return '\0';
        case 6:
            return Below(2) ? ' ' : '\t';
        case 7:
            return "\x82\xCC:("[Below(4)];  // pieces of the marker
        default:
            return static_cast<char>('a' + Below(26));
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
        const long length =
            Below(3) == 0 ? static_cast<long>(Below(26)) : std::max(0L, width + static_cast<long>(Below(5)) - 2);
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
        case 0:
            return "";
        case 1:
            return "\t" + Bytes(Below(10));
        case 2:
            return "\x81\x40" + Bytes(Below(10));  // full-width space
        case 3:
            return marker + Bytes(Below(12));  // marker at the start
        case 4:
            return Name(width) + marker + Bytes(Below(4)) + marker + "12:34:56)";
        case 5:
            return Name(width) + marker.substr(0, 7) + "12:34:56)";  // marker cut short
        case 6:
            return Name(width) + marker.substr(0, Below(8));  // shorter than the time field
        case 7:
            return "n" + Bytes(Below(20));
        default:
            return Name(width) + marker + (Below(4) ? "12:34:56)" : Bytes(Below(14)));
        }
    }

    std::string MessageLine() { return " " + Bytes(Below(30)); }

    std::string Break() {
        switch (Below(6)) {
        case 0:
            return "\n";
        case 1:
            return "\r";
        default:
            return "\r\n";
        }
    }

    std::mt19937 rng_;
};

// Every combination: time kept or dropped, TAB or space, and names measured
// or cut to each width from no entry (-1) to "20".
std::vector<RefOptions> AllOptions();
TConvertOptions Engine(const RefOptions& o);
// The options and the log, its bytes escaped, for a failure message.
std::string Describe(const std::string& log, const RefOptions& o);
// A width to build names around: the chosen one, or a random one when names
// are measured.
long WidthFor(const RefOptions& o, RandomLog& random);
