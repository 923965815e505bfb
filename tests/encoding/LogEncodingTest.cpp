#include "encoding/LogEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "encoding/Cp932Tables.h"
#include "tests/support/CaseName.h"
#include "tests/support/Cp932Codes.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;

constexpr TLogEncoding kCp932{TEncoding::Cp932, false, 0};
constexpr TLogEncoding kUtf8{TEncoding::Utf8, false, 0};
constexpr TLogEncoding kUtf8Mark{TEncoding::Utf8, true, 0};
constexpr TLogEncoding kUtf16Le{TEncoding::Utf16Le, true, 0};
constexpr TLogEncoding kUtf16Be{TEncoding::Utf16Be, true, 0};
constexpr TLogEncoding Damaged(std::uint64_t kept) { return {TEncoding::Utf8, false, kept}; }

// Twelve remarks of a UTF-8 log, each with two-byte-or-more characters.
std::string Utf8Remarks() {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "太郎の発言:(12:34:56)\n こんにちは\n";
    return text;
}

struct DetectCase {
    std::string name;
    friend void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    TLogEncoding found;
};

class Detect : public testing::TestWithParam<DetectCase> {};

// The same answer whole, in two pieces cut at every place, in three pieces
// cut at every pair of places through the first bytes (where the marks are),
// and a byte at a time; an early answer is the final one.
TEST_P(Detect, SameAnswerWhateverTheReads) {
    const DetectCase& c = GetParam();
    const std::string_view bytes = c.bytes;
    EXPECT_EQ(DetectLogEncoding(bytes), c.found);
    const auto check = [&](const std::vector<std::size_t>& cuts) {
        TLogEncodingDetector detector;
        std::size_t from = 0;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
            if (const auto early = detector.Take(bytes.substr(from, to - from))) {
                EXPECT_EQ(*early, c.found) << "decided early";
            }
            from = to;
        }
        EXPECT_EQ(detector.Finish(), c.found);
    };
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        check({cut});
    }
    for (std::size_t i = 0; i <= std::min<std::size_t>(bytes.size(), 5); ++i) {
        for (std::size_t j = i; j <= std::min<std::size_t>(bytes.size(), 6); ++j) {
            SCOPED_TRACE(testing::Message() << "cuts at " << i << " and " << j);
            check({i, j});
        }
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t at = 1; at < bytes.size(); ++at) everyByte.push_back(at);
    SCOPED_TRACE("a byte at a time");
    check(everyByte);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Detect,
    testing::Values(
        DetectCase{"Empty", "", kCp932}, DetectCase{"AsciiOnly", "taro: (12:34:56)\r\n hello\r\n", kCp932},
        DetectCase{"Utf8Log", "太郎の発言:(12:34:56)\n こんにちは\n", kUtf8},
        DetectCase{"Cp932Log", Sjis("太郎の発言:(12:34:56)\r\n こんにちは\r\n"), kCp932},
        DetectCase{"Utf8MarkAlone", "\xEF\xBB\xBF", kUtf8Mark},
        DetectCase{"Utf8MarkThenAscii",
                   "\xEF\xBB\xBF"
                   "abc",
                   kUtf8Mark},
        // The mark decides, even when bytes after it are not UTF-8; they are not counted.
        DetectCase{"Utf8MarkThenCp932", "\xEF\xBB\xBF" + Sjis("の発言:("), kUtf8Mark},
        DetectCase{"Utf8MarkNotAtTheStart", "a\xEF\xBB\xBF", kUtf8}, DetectCase{"Utf8MarkCutShort", "\xEF\xBB", kCp932},
        // U+FEFF after the mark is text: the first mark alone is the file's.
        DetectCase{"Utf8TwoMarks",
                   "\xEF\xBB\xBF\xEF\xBB\xBF"
                   "a",
                   kUtf8Mark},
        // FF FE and FE FF, 'K' in either byte order.
        DetectCase{"Utf16LeMark",
                   "\xFF\xFE"
                   "K\0"s,
                   kUtf16Le},
        DetectCase{"Utf16BeMark", "\xFE\xFF\0K"s, kUtf16Be}, DetectCase{"Utf16LeMarkAlone", "\xFF\xFE", kUtf16Le},
        DetectCase{"Utf16LeTwoMarks",
                   "\xFF\xFE\xFF\xFE"
                   "K\0"s,
                   kUtf16Le},
        // Only the first byte of a UTF-16 mark: 0xFF is no text of either encoding.
        DetectCase{"Utf16MarkCutShort", "\xFF", kCp932},
        // Without a mark UTF-16 is not recognised: its bytes are read as code page 932.
        DetectCase{"Utf16WithoutMark", "K\0E\0"s, kCp932}, DetectCase{"NulIsOrdinary", "a\0b \xC3\xA9"s, kUtf8},
        // ｱｲｳ (half-width katakana) in code page 932: B1 B2 B3, continuation bytes.
        DetectCase{"HalfWidthKatakanaOnly", "\xB1\xB2\xB3", kCp932},
        // Too few characters to outweigh the byte that is not UTF-8.
        DetectCase{"Utf8CutOffAtTheEnd", "ok\xE3\x81", kCp932},
        DetectCase{"ShortUtf8ThenOneCp932Byte", "こんにちは\xA1", kCp932},
        // A log damaged by one byte (0xA1 in place of the first byte of た), or
        // cut inside its last character (E3 81 of あ), keeps its names.
        DetectCase{"Utf8WithOneBadByte",
                   Utf8Remarks() + "\xA1\x81\x82"
                                   "ろう\n",
                   Damaged(3)},
        DetectCase{"Utf8CutInsideTheLastCharacter", Utf8Remarks() + " \xE3\x81", Damaged(2)},
        DetectCase{"Utf8WithTooManyBadBytes", Utf8Remarks() + std::string(kDamagedUtf8MaxBytes + 1, '\xFF'), kCp932}),
    CaseName());

// More bytes that are not UTF-8 than a damaged UTF-8 log may hold settle
// code page 932 in the piece they arrive in, so that the command line reads
// a code page 932 log once; a mark settles its encoding at once.
TEST(Detect, SettlesEarly) {
    TLogEncodingDetector cp932;
    EXPECT_FALSE(cp932.Take("plain ascii "));
    EXPECT_FALSE(cp932.Take("\xE3\x81\x82"));
    EXPECT_FALSE(cp932.Take(Sjis("太郎の発言:(")));  // not yet past the limit
    EXPECT_EQ(cp932.Take(Sjis("12:34:56)\r\n こんにちは、今日はいい天気ですね\r\n")), kCp932);
    EXPECT_EQ(cp932.Take("\xE3\x81\x82"), kCp932);

    for (const TByteOrderMark& mark : kByteOrderMarks) {
        TLogEncodingDetector marked;
        EXPECT_FALSE(marked.Take(mark.Bytes.substr(0, 1)));
        EXPECT_EQ(marked.Take(mark.Bytes.substr(1)), (TLogEncoding{mark.Encoding, true, 0}));
    }
}

// ---- The damaged UTF-8 rule against real code page 932 text ----------------

#ifndef _WIN32
// The code page 932 form of UTF-8 text; characters code page 932 lacks are
// left out.
std::string Cp932Of(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const TUtf8Unit unit = DecodeUtf8Unit(utf8, at);
        at += unit.Size;
        if (!unit.Valid) continue;
        const int code = Cp932CodeOf(unit.Char);
        if (code < 0) continue;
        if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    }
    return out;
}

// The Japanese manual pages (Debian's manpages-ja, installed by
// scripts/install-deps.sh), each as UTF-8. Read where the system has them:
// not in the Windows build's run under Wine.
std::vector<std::string> JapaneseManualPages() {
    std::vector<std::string> pages;
    const std::filesystem::path root = "/usr/share/man/ja";
    if (!std::filesystem::is_directory(root)) return pages;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".gz") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string command = "gzip -dc '" + file.string() + "'";
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        if (!pipe) continue;
        std::string text;
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
        pages.push_back(std::move(text));
    }
    return pages;
}
#endif

// Where the characters of code page 932 text start.
std::vector<std::size_t> CharacterStarts(std::string_view cp932) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < cp932.size(); at += DecodeCp932Char(cp932, at).Size) starts.push_back(at);
    starts.push_back(cp932.size());
    return starts;
}

// What the rule made of code page 932 text and how near it came to UTF-8.
struct TMeasure {
    std::uint64_t texts = 0;
    std::uint64_t bytes = 0;
    std::uint64_t prefixes = 0;          // every prefix that ends between characters
    std::uint64_t prefixesValid = 0;     // ... valid UTF-8 with a character of two bytes or more
    std::uint64_t prefixesDamaged = 0;   // ... taken as UTF-8 by the damaged rule
    std::uint64_t fragments = 0;         // every piece of up to 64 bytes between characters
    std::uint64_t fragmentsValid = 0;    // ... valid UTF-8 with a character of two bytes or more
    std::uint64_t fragmentsDamaged = 0;  // ... taken as UTF-8 by the damaged rule
    double nearest = 0;  // the most characters for each byte that is not UTF-8, among texts with 1 to the limit
    std::uint64_t fewestInvalid = UINT64_MAX;  // in a whole text
};

void Note(TMeasure& m, const TUtf8Validator& v) {
    const std::uint64_t invalid = v.InvalidAtEnd();
    if (invalid == 0 || invalid > kDamagedUtf8MaxBytes) return;
    m.nearest = std::max(m.nearest, static_cast<double>(v.MultiByteCharacters()) / static_cast<double>(invalid));
}

void Measure(TMeasure& m, std::string_view cp932, bool fragments) {
    ++m.texts;
    m.bytes += cp932.size();
    const std::vector<std::size_t> starts = CharacterStarts(cp932);
    TLogEncodingDetector detector;
    TUtf8Validator validator;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const std::string_view piece = cp932.substr(starts[i - 1], starts[i] - starts[i - 1]);
        detector.Take(piece);
        validator.Take(piece);
        ++m.prefixes;
        const TLogEncoding found = detector.Finish();
        if (found.Encoding == TEncoding::Utf8) ++(found.KeptBytes == 0 ? m.prefixesValid : m.prefixesDamaged);
        Note(m, validator);
    }
    m.fewestInvalid = std::min(m.fewestInvalid, validator.InvalidAtEnd());
    if (!fragments) return;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        TLogEncodingDetector fragment;
        TUtf8Validator fragmentValidator;
        for (std::size_t j = i + 1; j < starts.size() && starts[j] - starts[i] <= 64; ++j) {
            const std::string_view piece = cp932.substr(starts[j - 1], starts[j] - starts[j - 1]);
            fragment.Take(piece);
            fragmentValidator.Take(piece);
            ++m.fragments;
            const TLogEncoding found = fragment.Finish();
            if (found.Encoding != TEncoding::Utf8) continue;
            if (found.KeptBytes == 0)
                ++m.fragmentsValid;
            else
                ++m.fragmentsDamaged;
            Note(m, fragmentValidator);
        }
    }
}

void Print(const char* source, const TMeasure& m) {
    std::printf(
        "%s: %llu texts, %llu bytes of code page 932\n"
        "  prefixes: %llu, valid UTF-8: %llu, taken as damaged UTF-8: %llu; fewest bytes not UTF-8 in a whole "
        "text: %llu\n"
        "  fragments of up to 64 bytes: %llu, valid UTF-8: %llu, taken as damaged UTF-8: %llu\n"
        "  most characters per byte not UTF-8 (1 to %llu such bytes): %.2f (the rule needs %llu)\n",
        source, static_cast<unsigned long long>(m.texts), static_cast<unsigned long long>(m.bytes),
        static_cast<unsigned long long>(m.prefixes), static_cast<unsigned long long>(m.prefixesValid),
        static_cast<unsigned long long>(m.prefixesDamaged), static_cast<unsigned long long>(m.fewestInvalid),
        static_cast<unsigned long long>(m.fragments), static_cast<unsigned long long>(m.fragmentsValid),
        static_cast<unsigned long long>(m.fragmentsDamaged), static_cast<unsigned long long>(kDamagedUtf8MaxBytes),
        m.nearest, static_cast<unsigned long long>(kDamagedUtf8CharactersPerByte));
}

#ifndef _WIN32
// Real Japanese text in code page 932 is never taken as UTF-8, whatever its
// length, and no fragment of it passes for damaged UTF-8. Prints the
// figures: how near the texts came to the rule.
TEST(DamagedUtf8Rule, JapaneseTextInCp932NeverPasses) {
    const std::vector<std::string> pages = JapaneseManualPages();
    ASSERT_GT(pages.size(), 100u) << "the Japanese manual pages (manpages-ja) are missing";
    TMeasure manual;
    std::uint64_t japanese = 0;
    for (const std::string& page : pages) {
        const std::string cp932 = Cp932Of(page);
        // The roff markup is ASCII: only pages with Japanese text count.
        if (std::count_if(cp932.begin(), cp932.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }) <
            100)
            continue;
        // Fragments from every fourth page keep the run short.
        Measure(manual, cp932, japanese++ % 4 == 0);
    }
    Print("Japanese manual pages", manual);
    EXPECT_EQ(manual.prefixesValid, 0u);
    EXPECT_EQ(manual.prefixesDamaged, 0u);
    EXPECT_EQ(manual.fragmentsDamaged, 0u);
    EXPECT_LT(manual.nearest, static_cast<double>(kDamagedUtf8CharactersPerByte));
}
#endif

// Random text from the whole code page 932 table, every character as likely
// as any other: kanji with lead bytes 0xE0-0xEF (lead bytes of UTF-8) are far
// more common here than in Japanese, so this is nearer to UTF-8 than real
// text is. A few very short texts are valid UTF-8 (E6 97 A5 is 日 in UTF-8,
// and a kanji and a half-width katakana in code page 932): bytes that are
// both cannot be told apart, and valid UTF-8 is read as UTF-8, as it always
// was. None passes for damaged UTF-8.
TEST(DamagedUtf8Rule, RandomCp932TextNeverPassesForDamaged) {
    std::vector<std::string> characters;
    for (unsigned b = 0x20; b < 0x7F; ++b) characters.emplace_back(1, static_cast<char>(b));
    for (unsigned b = 0xA1; b <= 0xDF; ++b) characters.emplace_back(1, static_cast<char>(b));
    for (const std::string& code : DoubleByteCodes())
        if (DecodeCp932Char(code, 0).Valid) characters.push_back(code);
    std::mt19937 random(932);
    TMeasure table;
    for (int text = 0; text < 200; ++text) {
        std::string cp932;
        while (cp932.size() < 2000) cp932 += characters[random() % characters.size()];
        Measure(table, cp932, true);
    }
    Print("Random text from the whole code page 932 table", table);
    EXPECT_EQ(table.prefixesDamaged, 0u);
    EXPECT_EQ(table.fragmentsDamaged, 0u);
}

#ifndef _WIN32
// The other side: the same manual pages in UTF-8, damaged by a byte changed
// into one that is not UTF-8 or cut inside their last character, are UTF-8
// with those bytes counted.
TEST(DamagedUtf8Rule, DamagedUtf8TextPasses) {
    const std::vector<std::string> pages = JapaneseManualPages();
    ASSERT_GT(pages.size(), 100u) << "the Japanese manual pages (manpages-ja) are missing";
    std::mt19937 random(8);
    int checked = 0;
    for (std::string page : pages) {
        if (std::count_if(page.begin(), page.end(), [](char b) { return static_cast<unsigned char>(b) >= 0xE0; }) < 200)
            continue;
        ++checked;
        ASSERT_EQ(DetectLogEncoding(page), kUtf8);
        // Cut inside the last three-byte character: one or two of its bytes stay.
        std::string cut = page.substr(0, page.rfind('\xE3') + 1 + random() % 2);
        EXPECT_EQ(DetectLogEncoding(cut), Damaged(cut.size() - cut.rfind('\xE3')));
        std::string changed = page;
        changed[random() % changed.size()] = '\xFF';
        const TLogEncoding found = DetectLogEncoding(changed);
        EXPECT_EQ(found.Encoding, TEncoding::Utf8);
        EXPECT_GE(found.KeptBytes, 1u);
        EXPECT_LE(found.KeptBytes, 4u);
    }
    EXPECT_GT(checked, 50);
}
#endif

}  // namespace
