// UTF-8 logs: the same rules counted in columns. The cases show what the
// column rule does where UTF-8 differs from code page 932 bytes; the
// differential checks that a code page 932 log and its UTF-8 form give the
// same result in their own encodings, and that UTF-8 in pieces gives what the
// whole text gives, on random logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "conversion/LogStream.h"
#include "conversion/NameWidth.h"
#include "conversion/SetAside.h"
#include "encoding/Transcode.h"
#include "tests/support/CharacterSplits.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/Sjis.h"

namespace {

TConvertOptions Utf8Options(bool dropTime, bool shorten, int widthIndex, bool tab) {
    TConvertOptions o{dropTime, shorten, widthIndex, tab};
    o.Encoding = TEncoding::Utf8;
    return o;
}

std::string Repeat(std::string_view text, std::size_t times) {
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i) repeated += text;
    return repeated;
}

std::string ConvertUtf8(const std::string& log, const TConvertOptions& options) {
    std::string converted;
    TStringOut out{converted};
    (void)ConvertText(log, options, kLf, out);
    return converted;
}

struct Utf8Case {
    const char* name;
    std::string log;
    TConvertOptions options;
    std::string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Rules : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Rules, ConvertsAsTheColumnsSay) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(ConvertUtf8(c.log, c.options), c.expected);
    // In pieces of every small size, as the command line reads a stream.
    const std::size_t width = TLogConverter::NeedsMeasure(c.options) ? MeasureNameWidth(c.log, TEncoding::Utf8) : 0;
    for (std::size_t piece = 1; piece <= 12; ++piece) {
        TNameWidthMeasure measure(TEncoding::Utf8);
        for (std::size_t at = 0; at < c.log.size(); at += piece) measure.Take(c.log.substr(at, piece));
        EXPECT_EQ(measure.Finish(), MeasureNameWidth(c.log, TEncoding::Utf8)) << "pieces of " << piece;
        std::string converted;
        TStringOut out{converted};
        TLogStream stream(c.options, width, kLf, out);
        for (std::size_t at = 0; at < c.log.size(); at += piece) stream.Take(c.log.substr(at, piece));
        (void)stream.Finish();
        EXPECT_EQ(converted, c.expected) << "pieces of " << piece;
    }
}

// W = 4 columns (entry "04"), time dropped, TAB between the columns, unless
// the case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Rules,
    testing::Values(
        Utf8Case{"KanjiNamePadded", "太郎の発言:(12:34:56)\n こんにちは\n", Utf8Options(true, true, 11, true),
                 "太郎        \t こんにちは\n"},
        // Characters code page 932 has count its bytes there, however many
        // UTF-8 takes: half-width katakana 1, ○ and ① 2.
        Utf8Case{"HalfWidthKatakanaCountOne", "ｱｲｳｴｵの発言:(1)\n x\n", Utf8Options(true, true, 3, true), "ｱｲｳｴ\t x\n"},
        Utf8Case{"CircleCountsTwo", "○①aの発言:(1)\n x\n", Utf8Options(true, true, 4, true), "○①a\t x\n"},
        // Others by East Asian Width: an emoji 2, é 1, a combining mark 0.
        Utf8Case{"EmojiCountsTwo", "😀abcの発言:(1)\n x\n", Utf8Options(true, true, 3, true), "😀ab\t x\n"},
        Utf8Case{"CombiningMarkStaysWithItsBase", "e\u0301e\u0301xyの発言:(1)\n x\n", Utf8Options(true, true, 1, true),
                 "e\u0301e\u0301\t x\n"},
        Utf8Case{"MarksAfterTheCutStayToo", "ab\u0301\u0302cの発言:(1)\n x\n", Utf8Options(true, true, 1, true),
                 "ab\u0301\u0302\t x\n"},
        // A double-width character across the width: one column less, and
        // the separator fills it.
        Utf8Case{"WideCharacterAcrossTheWidth", "a太郎の発言:(1)\n x\n", Utf8Options(true, true, 1, true), "a\t\t x\n"},
        Utf8Case{"WideCharacterAcrossTheWidthSpace", "a太郎の発言:(1)\n x\n", Utf8Options(true, true, 1, false),
                 "a   x\n"},
        // A byte that is not UTF-8 counts 1 and is kept as it is.
        Utf8Case{"BrokenByteCountsOne", "\xFF\xE3\x81zzの発言:(1)\n x\n", Utf8Options(true, true, 3, true),
                 "\xFF\xE3\x81z\t x\n"},
        // The time field is the last 10 columns; a double-width character
        // that its start would cut becomes one space.
        Utf8Case{"TimeFieldOfTenColumns", "名の発言:(12:34)\n x\n", Utf8Options(false, true, 1, true),
                 "名言:(12:34)\t x\n"},
        Utf8Case{"TimeFieldCutsAWideCharacter", "名の発言:(1:34)\n x\n", Utf8Options(false, true, 1, true),
                 "名 言:(1:34)\t x\n"},
        Utf8Case{"TimeFieldOfAShortLine", "の発言:(\n x\n", Utf8Options(false, true, 1, true), "  の発言:(\t x\n"},
        // Measured: one more than the columns of the longest name.
        Utf8Case{"MeasuredInColumns", "太郎の発言:(1)\n a\nabcdeの発言:(1)\n b\n", Utf8Options(true, false, 11, true),
                 "太郎  \t a\nabcde \t b\n"},
        Utf8Case{"BlankPrefixInColumns", " first\n", Utf8Options(false, true, 2, true), "             \t first\n"},
        Utf8Case{"NoLinesGiveTheNotice", "", Utf8Options(true, true, 11, true), "変換するデータ無し\n"},
        // The marker in code page 932 bytes is not the marker of a UTF-8 log.
        Utf8Case{"Cp932MarkerIsNoMarker", "ab\x82\xCC\x94\xAD\x8C\xBE:(1)\n x\n", Utf8Options(true, true, 3, true),
                 "    \t x\n"}),
    [](const testing::TestParamInfo<Utf8Case>& row) { return std::string(row.param.name); });

// Logs made of characters code page 932 holds, around every rule: names
// about as wide as the width, wide characters at the cut, characters whose
// second byte is ASCII or a backslash, half-width katakana, duplicates that
// Windows encodes to another code, lines of every break.
class ValidLog {
public:
    explicit ValidLog(unsigned seed) : rng_(seed) {}
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

    std::string Make(std::size_t width) {
        std::string text;
        for (std::uint32_t lines = Below(30); lines > 0; --lines) {
            text += Below(5) < 2 ? " " + Text(Below(20)) : SpeakerLine(width);
            text += std::vector<std::string>{"\r\n", "\n", "\r"}[Below(3)];
        }
        if (Below(2) == 0 && !text.empty()) text.pop_back();
        return text;
    }

private:
    std::string Char() {
        static const std::vector<std::string> pool = {
            "a",        "Z",        "1",        ":",        "(", ")", "\t", "\x82\xCC",  // の
            "\x94\xAD", "\x8C\xBE", "\x91\xBE", "\x98\x59",                              // 発 言 太 郎
            "\x89\x40", "\x83\x5C", "\x95\x5C",              // 院 ソ 表: second byte @ or backslash
            "\x81\x9B", "\x87\x40", "\x83\xBF", "\x84\x9F",  // ○ ① α ─
            "\xB1",     "\xDF",     "\x81\x40",              // ｱ ﾟ full-width space
            "\xED\x40", "\x87\x90", "\xFA\x4A"};             // codes Windows encodes as another
        return pool[Below(static_cast<std::uint32_t>(pool.size()))];
    }
    std::string Text(std::size_t chars) {
        std::string s;
        for (std::size_t i = 0; i < chars; ++i) s += Char();
        return s;
    }
    std::string SpeakerLine(std::size_t width) {
        std::string name = Text(Below(3) == 0 ? Below(15) : width / 2 + Below(4));
        if (!name.empty() && name[0] == ' ') name[0] = 'n';
        switch (Below(6)) {
        case 0:
            return name;  // no marker
        case 1:
            return name + reference::kMarker + Text(Below(4));  // a short time field
        default:
            return name + reference::kMarker + Text(Below(12));
        }
    }

    std::mt19937 rng_;
};

// For every log whose code page 932 result is valid code page 932 text, the
// UTF-8 form of the log gives the UTF-8 form of that result, under every
// option set: whole, measured in pieces, converted in pieces.
TEST(Utf8Differential, Utf8FormGivesTheUtf8FormOfTheResult) {
    const std::vector<RefOptions> options = AllOptions();
    ValidLog random(20261215);
    int compared = 0;
    for (int i = 0; i < 6000; ++i) {
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        const std::string log = random.Make(o.shorten ? static_cast<std::size_t>(o.widthIndex + 1) : 12);
        if (SplitsACharacter(SplitLines(log), o.dropTime)) continue;
        std::string cp932Result;
        TStringOut cp932Out{cp932Result};
        (void)ConvertText(log, Engine(o), kCrLf, cp932Out);
        const TTranscoded expected = TranscodeCp932ToUtf8(cp932Result);
        if (expected.Replaced != 0) continue;  // not valid code page 932 text
        ++compared;

        const TTranscoded utf8Log = TranscodeCp932ToUtf8(log);
        ASSERT_EQ(utf8Log.Replaced, 0u) << Describe(log, o);
        TConvertOptions utf8 = Engine(o);
        utf8.Encoding = TEncoding::Utf8;
        std::string whole;
        TStringOut wholeOut{whole};
        (void)ConvertText(utf8Log.Bytes, utf8, kCrLf, wholeOut);
        ASSERT_EQ(whole, expected.Bytes) << "log " << i << "\n" << Describe(log, o);
        ASSERT_EQ(MeasureNameWidth(utf8Log.Bytes, TEncoding::Utf8), MeasureNameWidth(log)) << Describe(log, o);

        const std::size_t piece = 1 + random.Below(i % 2 == 0 ? 6 : 40);
        TNameWidthMeasure measure(TEncoding::Utf8);
        for (std::size_t at = 0; at < utf8Log.Bytes.size(); at += piece)
            measure.Take(std::string(utf8Log.Bytes.substr(at, piece)));
        const std::size_t width = measure.Finish();
        ASSERT_EQ(width, MeasureNameWidth(log)) << "pieces of " << piece << "\n" << Describe(log, o);
        std::string inPieces;
        TStringOut piecesOut{inPieces};
        TLogStream stream(utf8, width, kCrLf, piecesOut);
        for (std::size_t at = 0; at < utf8Log.Bytes.size(); at += piece)
            stream.Take(std::string(utf8Log.Bytes.substr(at, piece)));
        (void)stream.Finish();
        ASSERT_EQ(inPieces, expected.Bytes) << "pieces of " << piece << "\n" << Describe(log, o);
    }
    EXPECT_GT(compared, 3000) << "the generator must mostly make logs the property speaks of";
}

// Speakers come back again and again, and the engine keeps what it made of
// the names it saw last: names that come back, among them ones alike in their
// length and first and last eight bytes, a name cut inside a double-width
// character and the empty name, each give their own field every time, in
// the whole text and in pieces, under every width with the time dropped or
// kept.
TEST(Utf8Differential, NamesThatComeBackGiveTheirOwnFieldsEveryTime) {
    const std::vector<std::string> names{
        "Aaaaaaaa1Bbbbbbbb", "Aaaaaaaa2Bbbbbbbb", "Aaaaaaaa3Bbbbbbbb", "ながいなまえのひと", "太郎", ""};
    std::mt19937 rng(31);
    std::string log;  // code page 932
    for (int i = 0; i < 400; ++i) {
        log += Sjis(names[rng() % names.size()]) + Sjis("の発言:(12:34:56)") + "\r\n";
        log += " " + std::to_string(i) + "\r\n";
    }
    const std::string utf8Log = TranscodeCp932ToUtf8(log).Bytes;
    for (const bool dropTime : {true, false}) {
        for (int widthIndex = -1; widthIndex < 20; ++widthIndex) {
            const TConvertOptions cp932{dropTime, true, widthIndex, true};
            std::string cp932Result;
            TStringOut cp932Out{cp932Result};
            (void)ConvertText(log, cp932, kCrLf, cp932Out);
            const std::string expected = TranscodeCp932ToUtf8(cp932Result).Bytes;
            const TConvertOptions utf8 = Utf8Options(dropTime, true, widthIndex, true);
            std::string whole;
            TStringOut wholeOut{whole};
            (void)ConvertText(utf8Log, utf8, kCrLf, wholeOut);
            ASSERT_EQ(whole, expected) << "width index " << widthIndex << ", time dropped " << dropTime;
            std::string inPieces;
            TStringOut piecesOut{inPieces};
            TLogStream stream(utf8, 0, kCrLf, piecesOut);
            for (std::size_t at = 0; at < utf8Log.size(); at += 7) stream.Take(utf8Log.substr(at, 7));
            (void)stream.Finish();
            ASSERT_EQ(inPieces, expected) << "width index " << widthIndex << ", time dropped " << dropTime;
        }
    }
}

// The exceptions the rules make: code page 932 matches the marker byte by
// byte, so it can start on a character's second byte, where the UTF-8 form
// has no marker; and code page 932 cuts the time field at a byte, UTF-8 at a
// character.
TEST(Utf8Differential, WhereCodePage932SplitsACharacterTheFormsDiffer) {
    // 0x89 0x82 is one kanji; the marker's bytes follow from its second byte.
    const std::string log = "A\x89\x82\xCC\x94\xAD\x8C\xBE:(1)\r\n x\r\n";
    ASSERT_EQ(FindSpeechMarker(log), 3u);
    TConvertOptions o{true, true, 0, true};  // W = 1: the result is "A\t x"
    std::string cp932Result;
    TStringOut out{cp932Result};
    (void)ConvertText(log, o, kCrLf, out);
    EXPECT_EQ(cp932Result, "A\t x\r\n");
    o.Encoding = TEncoding::Utf8;
    EXPECT_EQ(ConvertUtf8(TranscodeCp932ToUtf8(log).Bytes, o), " \t x\n");  // no speaker: the blank prefix
}

// UTF-8 beyond code page 932, in pieces as in the whole: marks of no width
// in runs, emoji, Hangul, bytes that are not UTF-8 and characters cut by a
// piece's end, names around the width and lines longer than a piece.
TEST(Utf8Differential, PiecesGiveWhatTheWholeTextGives) {
    std::mt19937 rng(7);
    const auto below = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    const std::vector<std::string> pool = {"a",      "\t",     ":",    "(",  "の", "発",   "言",
                                           "😀",      "\u0301", "한",   "ｱ",  "○",  "\xFF", "\xE3\x81",
                                           "\u200B", "é",      "\xC3", "界", "\r", "\n",   " "};
    const std::vector<RefOptions> options = AllOptions();
    for (int i = 0; i < 3000; ++i) {
        const RefOptions& o = options[static_cast<std::size_t>(i) % options.size()];
        std::string log;
        for (std::uint32_t n = below(120); n > 0; --n) {
            if (below(8) == 0) log += kSpeechMarkerUtf8;
            log += pool[below(static_cast<std::uint32_t>(pool.size()))];
            if (below(30) == 0) log += Repeat("\u0301", below(30)) + std::string(below(3), 'x');
        }
        if (below(20) == 0) log += Repeat("\u0301", 150);  // marks longer than a piece
        TConvertOptions utf8 = Engine(o);
        utf8.Encoding = TEncoding::Utf8;
        std::string whole;
        TStringOut wholeOut{whole};
        (void)ConvertText(log, utf8, kCrLf, wholeOut);

        const std::size_t piece = 1 + below(i % 2 == 0 ? 5 : 64);
        TNameWidthMeasure measure(TEncoding::Utf8);
        for (std::size_t at = 0; at < log.size(); at += piece) measure.Take(std::string(log.substr(at, piece)));
        const std::size_t width = measure.Finish();
        ASSERT_EQ(width, MeasureNameWidth(log, TEncoding::Utf8)) << "case " << i << ", pieces of " << piece;
        std::string inPieces;
        TStringOut piecesOut{inPieces};
        TLogStream stream(utf8, width, kCrLf, piecesOut);
        for (std::size_t at = 0; at < log.size(); at += piece) stream.Take(std::string(log.substr(at, piece)));
        (void)stream.Finish();
        ASSERT_EQ(inPieces, whole) << "case " << i << ", pieces of " << piece;
    }
}

// A name wider than the engine holds: its field is written in parts, the
// name read again from the input when a way to read it is given; a run of
// marks of no width lies across what a part holds.
TEST(Utf8Differential, NamesTooWideToHold) {
    std::string name = std::string((std::size_t{64} << 10) - 5, 'a') + Repeat("\u0301", 20000);
    while (name.size() < (std::size_t{3} << 20)) name += "名a\u0301\u0301";
    for (const bool dropTime : {true, false}) {
        const std::string log = " before\nab" + std::string(kSpeechMarkerUtf8) + "12:34:56)\n first\n" + name +
                                std::string(kSpeechMarkerUtf8) + "時刻23:45:01)\r\n long\r\n";
        TConvertOptions o{dropTime, false, 11, true};
        o.Encoding = TEncoding::Utf8;
        const std::size_t width = MeasureNameWidth(log, TEncoding::Utf8);
        ASSERT_GT(width, std::size_t{1} << 20);
        // The whole text holds every field: the reference road.
        std::string whole;
        TStringOut wholeOut{whole};
        (void)ConvertText(log, o, kLf, wholeOut);
        ASSERT_NE(whole.find(name), std::string::npos);

        const TReadBack readBack = [&log](std::uint64_t offset, char* into, std::size_t size) {
            if (offset + size > log.size()) return EIO;
            std::memcpy(into, log.data() + offset, size);
            return 0;
        };
        for (const bool withReadBack : {false, true}) {
            const std::size_t piece = 4093;
            std::string converted;
            TStringOut out{converted};
            TLogStream stream(o, width, kLf, out, withReadBack ? readBack : TReadBack{});
            for (std::size_t at = 0; at < log.size(); at += piece) stream.Take(log.substr(at, piece));
            EXPECT_EQ(stream.Finish().ReadBackError, 0);
            EXPECT_TRUE(converted == whole) << "time dropped " << dropTime << ", read back " << withReadBack;
        }
    }
}

// Sets aside in memory, counting what it was given.
class TMemorySetAside final : public TSetAside {
public:
    explicit TMemorySetAside(std::size_t& given) : given_(given) {}
    int Append(std::string_view bytes) override {
        bytes_.append(bytes);
        given_ += bytes.size();
        return 0;
    }
    int Read(std::uint64_t at, char* into, std::size_t size) override {
        if (at + size > bytes_.size()) return EIO;
        std::memcpy(into, bytes_.data() + at, size);
        return 0;
    }
    int Clear() override {
        bytes_.clear();
        return 0;
    }

private:
    std::string bytes_;
    std::size_t& given_;
};

// Names and time fields of characters of no width, more bytes than a field
// holds though narrow in columns: in pieces they give what the whole text
// gives, with the bytes read again from the input, or set aside when the
// input cannot be read again, or (no way given) held.
TEST(Utf8Differential, FieldsOfCharactersOfNoWidthBeyondWhatIsHeld) {
    const std::string marker(kSpeechMarkerUtf8);
    const std::string zeroWidth = Repeat("\u200B", 70000) + Repeat("\u0301", 3000);
    const std::string log = "A" + zeroWidth + marker + "12:34:56)\n first\nn" + marker + "1" + zeroWidth +
                            "\r\n second\r\n" + "\u200B" + Repeat("x", 20) + zeroWidth + "界" + zeroWidth + marker +
                            "x)\n third\n";
    for (const bool dropTime : {true, false}) {
        for (const bool shorten : {true, false}) {
            TConvertOptions o{dropTime, shorten, 11, true};
            o.Encoding = TEncoding::Utf8;
            const std::size_t width = shorten ? 0 : MeasureNameWidth(log, TEncoding::Utf8);
            std::string whole;
            TStringOut wholeOut{whole};
            (void)ConvertText(log, o, kLf, wholeOut);
            ASSERT_NE(whole.find("A" + zeroWidth), std::string::npos);

            const TReadBack readBack = [&log](std::uint64_t offset, char* into, std::size_t size) {
                if (offset + size > log.size()) return EIO;
                std::memcpy(into, log.data() + offset, size);
                return 0;
            };
            for (const int road : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "time dropped " << dropTime << ", shortened " << shorten << ", "
                                                << (road == 0   ? "held"
                                                    : road == 1 ? "read back"
                                                                : "set aside"));
                std::size_t setAsideBytes = 0;
                const TSetAsideMaker setAside = [&setAsideBytes] {
                    return std::make_unique<TMemorySetAside>(setAsideBytes);
                };
                std::string converted;
                TStringOut out{converted};
                TLogStream stream(o, width, kLf, out, road == 1 ? readBack : TReadBack{},
                                  road == 2 ? setAside : TSetAsideMaker{});
                for (std::size_t at = 0; at < log.size(); at += 4093) stream.Take(log.substr(at, 4093));
                EXPECT_EQ(stream.Finish().ReadBackError, 0);
                EXPECT_TRUE(converted == whole);
                if (road == 2) {
                    EXPECT_GT(setAsideBytes, std::size_t{64} << 10);
                }
            }
        }
    }
}

}  // namespace
