/*
 * Converts a log by a plain, slow reading of the rules, as a reference to hold the real conversion
 * against. Lines cuts the text, Convert joins each message line to the speaker line before it, and
 * Saved writes the result as file bytes. Byte positions count from 1, so that 0 can mean "no
 * marker". The functions at the end supply option sets, translate them for the engine and describe
 * a case.
 */
#include "tests/support/ReferenceConversion.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/Sjis.h"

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
            // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b".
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

// Counts the lead-range bytes directly before byte k. They pair up from the left, so an odd run
// makes byte k a second byte. In 82 82 82, byte 2 has a run of 1 and starts nothing; byte 3 has a
// run of 2 and starts a character.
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

// An empty line counts as a speaker line, so in Convert it clears a pending name.
bool IsSpeakerLine(const std::string& line) { return line.empty() || line[0] != ' '; }

std::vector<std::string> Convert(const std::vector<std::string>& input, const RefOptions& o) {
    if (input.empty()) return {Sjis("変換するデータ無し")};
    const std::string S = o.tab ? "\t" : " ";
    long W = 0;
    if (o.shorten) {
        W = o.widthIndex + 1;
    } else {
        // The marker's position is one more than the name's length: a longest name of 4 bytes
        // gives W = 5, which leaves a space after it.
        for (const std::string& line : input)
            if (IsSpeakerLine(line) && MarkerPosition(line) > W) W = MarkerPosition(line);
    }
    const std::string B(static_cast<std::size_t>(W + (o.dropTime ? 0 : 10)), ' ');
    // The prefix waiting for the next message line; empty means that B is used.
    std::string N;
    std::vector<std::string> output;
    for (const std::string& L : input) {
        if (IsSpeakerLine(L)) {
            const long p = MarkerPosition(L);
            N = p > 1 ? L.substr(0, static_cast<std::size_t>(p - 1)) : "";
            const std::string T = L.size() < 10 ? L : L.substr(L.size() - 10);
            if (p != 0) {
                // A shorter name is padded to W, a longer one cut to it. When the cut would split
                // a character, the separator replaces its first byte: 山田 (8E 52 93 63) at W = 3
                // becomes 8E 52 and S, still 3 bytes.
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
            // Only the first message line after a speaker line carries the name; further ones get
            // blanks.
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

std::vector<RefOptions> AllOptions() {
    // Four pairs of dropTime and tab, each with one unshortened and 21 shortened settings, make
    // 88. Index -1 covers a width of 0.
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
        // Unsigned, so that bytes from 0x80 up print as two hex digits. A space is escaped too,
        // which keeps it visible.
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

// Shortened, this is the W that Convert uses; otherwise the width would depend on a log, so a
// random one stands in.
long WidthFor(const RefOptions& o, RandomLog& random) {
    return o.shorten ? o.widthIndex + 1 : 1 + static_cast<long>(random.Below(20));
}
