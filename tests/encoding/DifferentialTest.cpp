// The property that ties the two encodings together: a code page 932 line,
// converted by the code page 932 engine, and the same line in UTF-8, cut with
// the column rules, give the same text. Random valid code page 932 names and
// lines against ConvertLog.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "conversion/ConvertLog.h"
#include "encoding/Columns.h"
#include "encoding/Cp932Tables.h"
#include "tests/support/Sjis.h"

namespace {

const std::string kMarkerUtf8 = "の発言:(";

// One random valid code page 932 character, drawn so that one-byte,
// two-byte and the characters Unicode calls ambiguous come often.
std::string RandomCp932Char(std::mt19937& random) {
    switch (random() % 6) {
    case 0:
        return std::string(1, static_cast<char>(0x21 + random() % 0x5E));  // ASCII
    case 1:
        return std::string(1, static_cast<char>(0xA1 + random() % 0x3F));  // half-width katakana
    case 2: {
        // ○ ① Ⅰ ≒ ─ § α А, full-width space, and second codes (0xED40, 0xFA4A).
        static const char* const kChosen[] = {"\x81\x9B", "\x87\x40", "\x87\x54", "\x81\xE0", "\x84\x9F",
                                              "\x81\x98", "\x83\xBF", "\x84\x40", "\x81\x40", "\xED\x40",
                                              "\xFA\x4A", "\x82\xA0", "\x82\xCC"};
        return kChosen[random() % (sizeof kChosen / sizeof kChosen[0])];
    }
    case 3:
        return std::string(1, static_cast<char>(random() % 0x20));  // controls, TAB and NUL included
    default:
        for (;;) {
            const std::string code{static_cast<char>(0x81 + random() % 0x7C),
                                   static_cast<char>(0x40 + random() % 0xBD)};
            if (!IsCp932Lead(static_cast<unsigned char>(code[0]))) continue;
            const TCp932Char c = DecodeCp932Char(code, 0);
            if (c.Valid && c.Size == 2) return code;
        }
    }
}

std::string RandomCp932Text(std::mt19937& random, std::size_t maxChars) {
    std::string text;
    for (std::size_t n = random() % (maxChars + 1); n > 0; --n) text += RandomCp932Char(random);
    return text;
}

TConvertOptions RandomOptions(std::mt19937& random) {
    TConvertOptions options;
    options.DropTime = random() % 2;
    options.ShortenNames = random() % 4 != 0;
    options.WidthIndex = static_cast<int>(random() % 21) - 1;
    options.TabSeparator = random() % 2;
    return options;
}

std::string Utf8(const std::string& cp932) {
    const std::optional<std::string> utf8 = Cp932ToUtf8(cp932);
    EXPECT_TRUE(utf8.has_value());
    return utf8.value_or("");
}

// The speaker line's name in UTF-8, when the code page 932 engine finds the
// marker at a character boundary; nothing when it finds it inside a
// double-byte character, where the line has no name in UTF-8 (a known way
// the two encodings part: 0x89 0x82 is a kanji, and 0x82 0xCC ... follows).
std::optional<std::string> NameAtABoundary(const std::string& line) {
    const std::size_t p = FindSpeechMarker(line);
    if (p == 0) return std::string();
    const std::optional<std::string> name = Cp932ToUtf8(line.substr(0, p - 1));
    if (!name || Utf8(line).find(kMarkerUtf8) != name->size()) return std::nullopt;
    return name;
}

// The time field starts with the second byte of a double-byte character.
bool TimeFieldSplits(const std::string& line) {
    return line.size() > kTimeFieldBytes && IsLeadByteAt(line, line.size() - kTimeFieldBytes);
}

// The conversion of a UTF-8 log with the column rules, as the engine does it
// in code page 932 with bytes.
TLineList ConvertUtf8(const TLineList& lines, const TConvertOptions& options) {
    const char separator = options.TabSeparator ? '\t' : ' ';
    std::size_t width = 0;
    if (options.ShortenNames) {
        width = static_cast<std::size_t>(std::max(options.WidthIndex + 1, 0));
    } else {
        for (const std::string& line : lines)
            if (!IsMessageLine(line))
                if (const std::size_t p = line.find(kMarkerUtf8); p != std::string::npos)
                    width = std::max(width, Utf8Columns(line.substr(0, p)) + 1);
    }
    const std::string blank(width + (options.DropTime ? 0 : kTimeFieldColumns), ' ');
    TLineList out;
    std::string name;
    for (const std::string& line : lines) {
        if (!IsMessageLine(line)) {
            name.clear();
            const std::size_t p = line.find(kMarkerUtf8);
            if (p == std::string::npos) continue;
            AppendUtf8NameField(name, line.substr(0, p), width, separator);
            if (!options.DropTime) AppendUtf8TimeField(name, line);
            continue;
        }
        out.push_back((name.empty() ? blank : name) + separator + line);
        name.clear();
    }
    return out;
}

std::string Describe(const TLineList& lines, const TConvertOptions& options) {
    std::string text = "DropTime " + std::to_string(options.DropTime) + " ShortenNames " +
                       std::to_string(options.ShortenNames) + " WidthIndex " + std::to_string(options.WidthIndex) +
                       " Tab " + std::to_string(options.TabSeparator) + "\n";
    for (const std::string& line : lines) text += "[" + FromSjis(line) + "]\n";
    return text;
}

// One speaker line and its message: the name field and the time field of
// the line in UTF-8 are the UTF-8 form of what the engine makes of it in code
// page 932. Where the engine's time field starts with the second byte of a
// double-byte character, UTF-8 has one space there instead.
TEST(Differential, SpeakerLineAsTheCp932Engine) {
    std::mt19937 random(20);
    int compared = 0;
    int splitTimes = 0;
    int cutNames = 0;
    for (int round = 0; round < 40000; ++round) {
        const TConvertOptions options = RandomOptions(random);
        const std::string tail = random() % 3 ? "12:34:56)" : RandomCp932Text(random, 8);
        const std::string line = RandomCp932Text(random, 14) + Sjis(kMarkerUtf8) + tail;
        const std::optional<std::string> name = NameAtABoundary(line);
        if (!name) continue;
        const TLineList lines{line, " x"};
        const TConvertResult cp932 = ConvertLog(lines, options);
        ASSERT_EQ(cp932.Lines.size(), 1u);
        std::string expected = cp932.Lines[0];
        if (!options.DropTime && TimeFieldSplits(line)) {
            expected[expected.size() - 2 - 1 - kTimeFieldBytes] = ' ';
            ++splitTimes;
        }
        const TLineList utf8 = ConvertUtf8({Utf8(line), " x"}, options);
        ASSERT_EQ(utf8.size(), 1u);
        ASSERT_EQ(utf8[0], Utf8(expected)) << Describe(lines, options);
        ++compared;
        if (options.ShortenNames && Utf8Columns(*name) > static_cast<std::size_t>(options.WidthIndex + 1)) ++cutNames;
    }
    // The draw reaches the cases that matter.
    EXPECT_GT(compared, 35000);
    EXPECT_GT(splitTimes, 1000);
    EXPECT_GT(cutNames, 10000);
}

// Whole logs under every option set: speaker lines with and without the
// marker, empty lines, message lines, names measured or cut. Lines whose
// marker the engine finds inside a character, or whose time field starts in
// one, are left out here (the test above covers the time field).
TEST(Differential, LogAsTheCp932Engine) {
    std::mt19937 random(11);
    for (int round = 0; round < 5000; ++round) {
        const TConvertOptions options = RandomOptions(random);
        TLineList lines;
        for (std::size_t n = 1 + random() % 8; n > 0; --n) {
            std::string line;
            switch (random() % 5) {
            case 0:
                line = " " + RandomCp932Text(random, 6);
                break;  // message
            case 1:
                line = random() % 2 ? "" : RandomCp932Text(random, 6);
                break;  // no marker
            default:
                line = RandomCp932Text(random, 14) + Sjis(kMarkerUtf8) + "12:34:56)";
                break;
            }
            if (!NameAtABoundary(line) || TimeFieldSplits(line)) continue;
            lines.push_back(line);
        }
        const TConvertResult cp932 = ConvertLog(lines, options);
        if (lines.empty()) continue;
        TLineList utf8Lines;
        for (const std::string& line : lines) utf8Lines.push_back(Utf8(line));
        const TLineList utf8 = ConvertUtf8(utf8Lines, options);
        ASSERT_EQ(utf8.size(), cp932.Lines.size()) << Describe(lines, options);
        for (std::size_t i = 0; i < utf8.size(); ++i)
            ASSERT_EQ(utf8[i], Utf8(cp932.Lines[i])) << "output line " << i << "\n" << Describe(lines, options);
    }
}

// The one place the two readings of a line part: the engine matches the
// marker's bytes anywhere, and in code page 932 they can start with the
// second byte of a kanji (0x89 0x82), where UTF-8 has no marker.
TEST(Differential, MarkerInsideACharacterIsNoMarkerInUtf8) {
    const std::string line = "\x89\x82\xCC\x94\xAD\x8C\xBE:(12:34:56)";
    EXPECT_EQ(FindSpeechMarker(line), 2u);
    const std::string utf8 = Utf8(line);
    EXPECT_EQ(utf8.find(kMarkerUtf8), std::string::npos);
    EXPECT_FALSE(NameAtABoundary(line).has_value());
}

}  // namespace
