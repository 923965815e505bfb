#include "encoding/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/Sjis.h"

namespace {

using namespace std::string_literals;

struct UnitCase {
    std::string name;
    friend void PrintTo(const UnitCase& value, std::ostream* os) { *os << value.name; }
    std::string bytes;
    char32_t c;  // the first unit's character (U+F0000 + byte when not valid)
    std::size_t size;
    bool valid;
};

class Utf8Unit : public testing::TestWithParam<UnitCase> {};

TEST_P(Utf8Unit, ReadsTheFirstUnit) {
    const TUtf8Unit unit = DecodeUtf8Unit(GetParam().bytes, 0);
    EXPECT_EQ(unit.Char, GetParam().c);
    EXPECT_EQ(unit.Size, GetParam().size);
    EXPECT_EQ(unit.Valid, GetParam().valid);
}

// Valid, not valid and cut short side by side.
INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Unit,
                         testing::Values(UnitCase{"Nul", "\0"s, 0, 1, true}, UnitCase{"Ascii", "A", U'A', 1, true},
                                         UnitCase{"TwoBytesEAcute", "\xC3\xA9", U'\u00E9', 2, true},
                                         UnitCase{"ThreeBytesHiraganaA", "\xE3\x81\x82", U'\u3042', 3, true},
                                         UnitCase{"FourBytesEmoji", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
                                         UnitCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
                                         UnitCase{"KeptBytePlaneIsACharacter", "\xF3\xB0\x80\x80", 0xF0000, 4, true},
                                         UnitCase{"ByteOrderMark", "\xEF\xBB\xBF", U'\uFEFF', 3, true},
                                         UnitCase{"LoneContinuation", "\x80", 0xF0080, 1, false},
                                         UnitCase{"OverlongTwoBytes", "\xC0\x80", 0xF00C0, 1, false},
                                         UnitCase{"OverlongC1", "\xC1\xBF", 0xF00C1, 1, false},
                                         UnitCase{"OverlongThreeBytes", "\xE0\x80\x80", 0xF00E0, 1, false},
                                         UnitCase{"OverlongFourBytes", "\xF0\x80\x80\x80", 0xF00F0, 1, false},
                                         UnitCase{"Surrogate", "\xED\xA0\x80", 0xF00ED, 1, false},
                                         UnitCase{"PastLastCodePoint", "\xF4\x90\x80\x80", 0xF00F4, 1, false},
                                         UnitCase{"F5NeverStarts", "\xF5\x80\x80\x80", 0xF00F5, 1, false},
                                         UnitCase{"FFNeverStarts", "\xFF", 0xF00FF, 1, false},
                                         UnitCase{"CutShortAtTheEnd", "\xE3\x81", 0xF00E3, 1, false},
                                         UnitCase{"BrokenByAscii", "\xE3\x41\x82", 0xF00E3, 1, false},
                                         // の in code page 932 (0x82 0xCC): a continuation byte first.
                                         UnitCase{"Cp932No", "\x82\xCC", 0xF0082, 1, false}),
                         CaseName());

// Reads every unit of a text from its start.
std::vector<TUtf8Unit> Units(const std::string& text) {
    std::vector<TUtf8Unit> units;
    // The step runs after the body, so back() is the unit just read and the vector is not empty
    // there. An empty text gives no units.
    for (std::size_t at = 0; at < text.size(); at += units.back().Size) units.push_back(DecodeUtf8Unit(text, at));
    return units;
}

// Bytes drawn so that leads, continuations and cut characters come often.
std::string RandomBytes(std::mt19937& random, std::size_t maxSize) {
    // The s suffix keeps the NUL at the end as a byte to draw.
    const std::string pool = "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\x80\xBF\xC0\xED\xA0\xF4\x90\xFF A\0"s;
    std::string bytes(random() % (maxSize + 1), '\0');
    // About two bytes in three come from the pool and the rest can have any value, so near-valid
    // sequences are frequent but no byte is ruled out.
    for (char& b : bytes) b = random() % 3 ? pool[random() % pool.size()] : static_cast<char>(random() % 256);
    return bytes;
}

// Reading backwards finds the units reading forwards found, in reverse.
TEST(Utf8Units, BackwardsAgreesWithForwards) {
    std::mt19937 random(8);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomBytes(random, 24);
        const std::vector<TUtf8Unit> forwards = Units(text);
        std::size_t end = text.size();
        for (auto unit = forwards.rbegin(); unit != forwards.rend(); ++unit) {
            // The backward reader must tell a character's last byte from a stray one. In 0xE3 0x81
            // 0x82 0x82 the last byte is a unit of its own, and the three before it form one
            // character.
            const TUtf8Unit back = DecodeUtf8UnitBefore(text, end);
            ASSERT_EQ(back.Size, unit->Size) << "round " << round << " end " << end;
            ASSERT_EQ(back.Char, unit->Char);
            ASSERT_EQ(back.Valid, unit->Valid);
            // The size was just checked against the forward unit, so end lands on the start of
            // that unit, which is the end of the one before it.
            end -= back.Size;
        }
    }
}

// True only for the beginning of a character that further bytes could still finish. Empty text, a
// whole character and a sequence already broken all give false, so a caller does not wait for
// bytes that cannot help.
TEST(Utf8Units, IncompleteOnlyWhenMoreBytesCouldComplete) {
    EXPECT_TRUE(IsIncompleteUtf8("\xE3"));
    EXPECT_TRUE(IsIncompleteUtf8("\xE3\x81"));
    EXPECT_TRUE(IsIncompleteUtf8("\xF0\x9F\x98"));
    EXPECT_FALSE(IsIncompleteUtf8(""));
    EXPECT_FALSE(IsIncompleteUtf8("A"));
    EXPECT_FALSE(IsIncompleteUtf8("\xE3\x81\x82"));  // already whole
    EXPECT_FALSE(IsIncompleteUtf8("\xE0\x80"));      // overlong whatever follows
    EXPECT_FALSE(IsIncompleteUtf8("\xED\xA0"));      // a surrogate whatever follows
    EXPECT_FALSE(IsIncompleteUtf8("\x80"));
    EXPECT_FALSE(IsIncompleteUtf8("\xE3\x41"));
}

// The values sit on both sides of each change in length: U+007F takes one byte and U+0080 two,
// U+07FF two and U+0800 three, U+FFFF three and U+10000 four. U+F00FF is also the value reported
// for a stray 0xFF, so Valid must tell them apart.
TEST(Utf8Units, AppendGivesWhatReadingTakes) {
    for (const char32_t c : {U'\0', U'A', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFD', U'\uFFFF',
                             U'\U00010000', U'\U000F00FF', U'\U0010FFFF'}) {
        std::string bytes;
        AppendUtf8(bytes, c);
        const TUtf8Unit unit = DecodeUtf8Unit(bytes, 0);
        EXPECT_TRUE(unit.Valid);
        EXPECT_EQ(unit.Char, c);
        EXPECT_EQ(unit.Size, bytes.size());
    }
}

// The slow reference for the validator. The value nonAscii had before is overwritten. A byte that
// is not valid also sets it, since its unit's character is U+F0000 or above, so callers compare
// the flag only for valid texts.
bool AllValid(const std::string& text, bool& nonAscii) {
    bool allValid = true;
    nonAscii = false;
    for (const TUtf8Unit& unit : Units(text)) {
        allValid = allValid && unit.Valid;
        nonAscii = nonAscii || unit.Char >= 0x80;
    }
    return allValid;
}

// What reading unit by unit counts: bytes that are not UTF-8, and valid
// characters of two bytes or more.
struct TUnitCounts {
    std::uint64_t invalid = 0;
    std::uint64_t multiByte = 0;
};

TUnitCounts CountUnits(const std::string& text) {
    TUnitCounts counts;
    for (const TUtf8Unit& unit : Units(text)) {
        counts.invalid += !unit.Valid;
        counts.multiByte += unit.Valid && unit.Size > 1;
    }
    return counts;
}

// The validator's counts are the units' counts.
void ExpectCounts(const TUtf8Validator& validator, const std::string& text) {
    const TUnitCounts counts = CountUnits(text);
    EXPECT_EQ(validator.InvalidAtEnd(), counts.invalid);
    EXPECT_EQ(validator.MultiByteCharacters(), counts.multiByte);
}

// The validator, fed in pieces of any size, agrees with reading every unit.
TEST(Utf8Validator, AgreesWithTheUnitsInAnyPieces) {
    std::mt19937 random(9);
    for (int round = 0; round < 20000; ++round) {
        std::string text = RandomBytes(random, 40);
        if (round % 2) text = "plain ascii before it " + text;
        bool nonAscii = false;
        const bool allValid = AllValid(text, nonAscii);
        TUtf8Validator validator;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = 1 + random() % 9;
            validator.Take(std::string_view(text).substr(at, n));
            at += n;
        }
        ASSERT_EQ(validator.ValidAtEnd(), allValid) << "round " << round;
        ExpectCounts(validator, text);
        if (allValid) {
            EXPECT_EQ(validator.SawNonAscii(), nonAscii);
        }
    }
}

// Long texts, checked sixteen bytes at a time: valid UTF-8 of every length of
// character, with at most one fault (a byte changed, added or left out)
// anywhere, block boundaries and piece ends included.
TEST(Utf8Validator, LongTextsWithOneFault) {
    const std::string chars[] = {"a",
                                 " ",
                                 "\r\n",
                                 "\xC3\xA9",
                                 "\xDF\xBF",
                                 "\xE3\x81\x82",
                                 "\xE0\xA0\x80",
                                 "\xED\x9F\xBF",
                                 "\xEF\xBF\xBD",
                                 "\xF0\x90\x80\x80",
                                 "\xF4\x8F\xBF\xBF",
                                 "\xF0\x9F\x98\x80"};
    std::mt19937 random(16);
    int faulty = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t length = 40 + random() % 300;
        const bool ascii = random() % 4 == 0;
        while (text.size() < length) text += ascii && random() % 8 ? "a" : chars[random() % std::size(chars)];
        if (random() % 2 && !text.empty()) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                text.insert(at, 1, static_cast<char>(0x80 + random() % 0x80));
                break;
            default:
                text.erase(at, 1);
                break;
            }
        }
        bool nonAscii = false;
        const bool allValid = AllValid(text, nonAscii);
        faulty += !allValid;
        TUtf8Validator whole;
        whole.Take(text);
        ASSERT_EQ(whole.ValidAtEnd(), allValid) << "round " << round;
        TUtf8Validator pieces;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = 1 + random() % 150;
            pieces.Take(std::string_view(text).substr(at, n));
            at += n;
        }
        ASSERT_EQ(pieces.ValidAtEnd(), allValid) << "round " << round;
        ExpectCounts(whole, text);
        ExpectCounts(pieces, text);
        if (allValid) {
            EXPECT_EQ(whole.SawNonAscii(), nonAscii);
            EXPECT_EQ(pieces.SawNonAscii(), nonAscii);
        }
    }
    EXPECT_GT(faulty, 5000);
}

// Texts longer than a run of blocks (64 KiB) and than the 255 blocks a lane
// of the lead count holds, with up to twenty faults anywhere: the counts are
// the units' counts whole and in pieces of any size.
TEST(Utf8Validator, CountsAcrossRunsOfBlocks) {
    const std::string chars[] = {"a", "\r\n", "\xC3\xA9", "\xE3\x81\x82", "\xE3\x81\x82", "\xF0\x9F\x98\x80"};
    std::mt19937 random(64);
    for (int round = 0; round < 24; ++round) {
        std::string text;
        const std::size_t length = 1000 + random() % 200'000;
        while (text.size() < length) text += chars[random() % std::size(chars)];
        const auto faults = static_cast<unsigned>(round % 3 == 0 ? 0 : random() % 21);
        for (unsigned i = 0; i < faults; ++i) text[random() % text.size()] = static_cast<char>(0x80 + random() % 0x80);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << text.size() << " bytes, " << faults
                                        << " faults");
        TUtf8Validator whole;
        whole.Take(text);
        ExpectCounts(whole, text);
        TUtf8Validator pieces;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = 1 + random() % (round % 2 ? 100'000 : 70);
            pieces.Take(std::string_view(text).substr(at, n));
            at += n;
        }
        ExpectCounts(pieces, text);
    }
}

// Every byte, and every pair of bytes, at the places where the validator
// hands over from sixteen bytes at a time to one at a time (a 100-byte text
// is checked as 96 bytes in blocks and 4 bytes one by one) and around the
// first block's end, in ASCII.
TEST(Utf8Validator, EveryByteAndPairAtTheBlockEdges) {
    for (std::size_t at = 0; at < 100; ++at) {
        for (unsigned b = 0; b < 256; ++b) {
            std::string text(100, 'a');
            text[at] = static_cast<char>(b);
            TUtf8Validator validator;
            validator.Take(text);
            ASSERT_EQ(validator.ValidAtEnd(), b < 0x80) << "byte " << b << " at " << at;
        }
    }
    for (const std::size_t at : {14u, 15u, 16u, 93u, 94u, 95u, 96u, 98u}) {
        for (unsigned first = 0x80; first < 256; ++first) {
            for (unsigned second = 0; second < 256; ++second) {
                std::string text(100, 'a');
                text[at] = static_cast<char>(first);
                text[at + 1] = static_cast<char>(second);
                bool nonAscii = false;
                const bool expected = AllValid(text, nonAscii);
                TUtf8Validator validator;
                validator.Take(text);
                ASSERT_EQ(validator.ValidAtEnd(), expected)
                    << std::hex << first << ' ' << second << " at " << std::dec << at;
                const TUnitCounts counts = CountUnits(text);
                ASSERT_EQ(validator.InvalidAtEnd(), counts.invalid)
                    << std::hex << first << ' ' << second << " at " << std::dec << at;
                ASSERT_EQ(validator.MultiByteCharacters(), counts.multiByte)
                    << std::hex << first << ' ' << second << " at " << std::dec << at;
            }
        }
    }
}

// ValidSoFar accepts a character still waiting for bytes, while ValidAtEnd does not. Asking for
// either does not close the validator: one more byte, 0x82, completes the character and turns the
// second answer to true.
TEST(Utf8Validator, CharacterCutOffAtTheEndIsValidSoFarOnly) {
    TUtf8Validator validator;
    validator.Take("abc\xE3\x81");
    EXPECT_TRUE(validator.ValidSoFar());
    EXPECT_FALSE(validator.ValidAtEnd());
    validator.Take("\x82");
    EXPECT_TRUE(validator.ValidAtEnd());
}

// A code page 932 speaker marker is never valid UTF-8, whatever comes before
// it: every prefix of up to two bytes, and every lead byte waiting for one,
// two or three more bytes.
TEST(Detect, Cp932SpeechMarkerIsNeverUtf8) {
    const std::string marker = Sjis("の発言:(");
    // These bytes carry the argument. With no character open, 0x82 is stray. If one byte was
    // awaited, 0x82 completes that character and 0xCC 0x94 forms another, but 0xAD is then stray.
    // If more were awaited, 0xCC arrives where a continuation byte is due.
    ASSERT_EQ(marker, "\x82\xCC\x94\xAD\x8C\xBE\x3A\x28");
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::string text = std::string{static_cast<char>(a), static_cast<char>(b)} + marker + "12:34)";
            TUtf8Validator validator;
            validator.Take(text);
            // Asks ValidSoFar and not ValidAtEnd, because the marker itself must break the text,
            // wherever the text ends.
            ASSERT_FALSE(validator.ValidSoFar()) << a << ' ' << b;
        }
    }
    // These leave one, two or three bytes owing: 0xC3 waits for one, 0xE3 for two and 0xF0 for
    // three, and the longer entries are the same leads partly filled.
    for (const std::string& lead : {"\xC3"s, "\xE3"s, "\xE3\x81"s, "\xF0"s, "\xF0\x9F"s, "\xF0\x9F\x98"s}) {
        TUtf8Validator validator;
        validator.Take(lead + marker);
        EXPECT_FALSE(validator.ValidSoFar());
    }
}

}  // namespace
