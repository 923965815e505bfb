/*
 * Holds the UTF-8 to UTF-16 decoder and its encoder to fixed texts and to random bytes. A byte
 * that is not valid UTF-8 decodes to a surrogate pair of its own, and the encoder turns that pair
 * back into the byte, so damaged input survives a round trip. Most checks keep line breaks as they
 * are, since translating them loses which kind stood there.
 */
#include "encoding/Utf8Utf16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/CaseName.h"

namespace {

using namespace std::string_literals;

// The decoder writes through a raw pointer, so the string is given its largest possible size first
// and then cut to the units written, taken from the returned end pointer.
std::u16string Decode(const std::string& bytes, TLineBreaks breaks = TLineBreaks::Keep) {
    std::u16string text(MaxDecodedUnits(bytes.size()), u'#');
    text.resize(static_cast<std::size_t>(DecodeUtf8ToUtf16(bytes, text.data(), breaks) - text.data()));
    return text;
}

// U+F0000 + byte in UTF-16: how a byte that is not valid UTF-8 is kept.
std::u16string Kept(unsigned char byte) { return {char16_t{0xDB80}, static_cast<char16_t>(0xDC00 + byte)}; }

struct Utf16Case {
    std::string name;
    friend void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    std::u16string text;
};

class Utf8ToUtf16 : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8ToUtf16, DecodesAndEncodesBack) {
    EXPECT_EQ(Decode(GetParam().bytes), GetParam().text);
    // Encodes the expected text, not the decoder's output, so that matching faults in the two
    // directions cannot cancel out.
    EXPECT_EQ(EncodeUtf16ToUtf8(GetParam().text, TLineBreaks::Keep), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8ToUtf16,
                         testing::Values(Utf16Case{"Empty", "", u""},
                                         Utf16Case{"Log", "太郎の発言:(12:34:56)", u"太郎の発言:(12:34:56)"},
                                         Utf16Case{"Nul", "a\0b"s, u"a\0b"s},
                                         Utf16Case{"Emoji", "\U0001F600", u"\U0001F600"},
                                         Utf16Case{"ByteOrderMarkIsACharacter",
                                                   "\xEF\xBB\xBF"
                                                   "a",
                                                   u"\uFEFFa"},
                                         Utf16Case{"InvalidBytesKept",
                                                   "a\x80\xFF"
                                                   "b",
                                                   u"a" + Kept(0x80) + Kept(0xFF) + u"b"},
                                         // 太 in code page 932 (0x91 0xBE): both bytes kept.
                                         Utf16Case{"Cp932Bytes", "\x91\xBE", Kept(0x91) + Kept(0xBE)},
                                         Utf16Case{"CutOffAtTheEnd", "\xE3\x81", Kept(0xE3) + Kept(0x81)},
                                         Utf16Case{"Surrogate", "\xED\xA0\x80", Kept(0xED) + Kept(0xA0) + Kept(0x80)},
                                         Utf16Case{"Overlong", "\xC0\xAF", Kept(0xC0) + Kept(0xAF)}),
                         CaseName());

// 0xD83D is a high half followed by a plain letter, 0xDC41 a low half with nothing before it;
// without 0xDB80 in front, the latter is no kept byte either.
TEST(Utf8ToUtf16, LoneSurrogateIsWrittenAsReplacement) {
    EXPECT_EQ(EncodeUtf16ToUtf8(u"a"s + char16_t{0xD83D} + u"b", TLineBreaks::Keep), "a\uFFFDb");
    EXPECT_EQ(EncodeUtf16ToUtf8(std::u16string(1, char16_t{0xDC41}), TLineBreaks::Keep), "\uFFFD");
}

// A CR LF pair gives one break and a lone CR gives one too, even as the last byte.
TEST(Utf8ToUtf16, BreaksTranslated) {
    EXPECT_EQ(Decode("a\r\nb\rc\nd\r", TLineBreaks::Translate), u"a\nb\nc\nd\n");
    EXPECT_EQ(EncodeUtf16ToUtf8(u"a\nb", TLineBreaks::Translate), "a\r\nb");
    EXPECT_EQ(Decode("a\r\n", TLineBreaks::Keep), u"a\r\n");
}

// Any bytes come back exactly, but for the private-use characters that stand
// for kept bytes (U+F0000..U+F00FF), which the window cannot tell from them.
TEST(Utf8ToUtf16, AnyBytesComeBack) {
    const std::string pool = "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\x80\xBF\xC0\xED\xA0\xF4\x90\xFF\xF3\xB1 A\0\r\n"s;
    std::mt19937 random(16);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 30, '\0');
        for (char& b : bytes) b = random() % 3 ? pool[random() % pool.size()] : static_cast<char>(random() % 256);
        ASSERT_EQ(EncodeUtf16ToUtf8(Decode(bytes), TLineBreaks::Keep), bytes) << "round " << round;
    }
    // U+F0041 decodes to DB80 DC41, the same units as a kept byte 0x41, so four bytes come back as
    // one.
    EXPECT_EQ(EncodeUtf16ToUtf8(Decode("\U000F0041"), TLineBreaks::Keep), "\x41");
}

TEST(Utf8ToUtf16, WritesNoMoreThanTheWorstCase) {
    const std::string bytes(100, '\xFF');
    // The extra unit at the end is a guard: each 0xFF takes two units, so 100 bytes fill the bound
    // of 200 exactly and the '#' after them must remain.
    std::u16string buffer(MaxDecodedUnits(bytes.size()) + 1, u'#');
    const char16_t* end = DecodeUtf8ToUtf16(bytes, buffer.data(), TLineBreaks::Keep);
    EXPECT_EQ(end, buffer.data() + MaxDecodedUnits(bytes.size()));
    EXPECT_EQ(buffer.back(), u'#');
}

}  // namespace
