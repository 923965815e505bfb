// The bulk transcoders (ASCII runs copied sixteen bytes at a time, table
// look-ups written into reserved room) against a reference that reads one
// character at a time with the library's own decoders: the same bytes and
// the same count of replacements for every input, valid or not, however it
// is cut into pieces.
#include "encoding/Transcode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/Cp932Tables.h"
#include "encoding/Utf8.h"

namespace {

// One character at a time: a valid character becomes its UTF-8 form, any
// other byte U+FFFD on its own (a lead byte without a valid second byte
// included, and one at the very end).
TTranscoded ReferenceCp932ToUtf8(std::string_view in) {
    TTranscoded out;
    for (std::size_t at = 0; at < in.size();) {
        const TCp932Char c = DecodeCp932Char(in, at);
        if (c.Valid) {
            AppendUtf8(out.Bytes, c.Char);
        } else {
            out.Bytes += "\xEF\xBF\xBD";
            ++out.Replaced;
        }
        at += c.Size;
    }
    return out;
}

// One unit of UTF-8 at a time: a character becomes its code (the preferred
// one of two), a character code page 932 cannot hold and a byte that is not
// UTF-8 "?"; only a "?" that was not one in the text counts as replaced.
TTranscoded ReferenceUtf8ToCp932(std::string_view in) {
    TTranscoded out;
    for (std::size_t at = 0; at < in.size();) {
        const TUtf8Unit unit = DecodeUtf8Unit(in, at);
        at += unit.Size;
        const unsigned code = unit.Valid && unit.Char < 0x10000 ? Cp932Tables().Codes()[unit.Char] : '?';
        if (code == '?' && unit.Char != U'?') ++out.Replaced;
        if (code > 0xFF) out.Bytes += static_cast<char>(code >> 8);
        out.Bytes += static_cast<char>(code & 0xFF);
    }
    return out;
}

// The streaming transcoder given `in` cut at each of `cuts` (ascending).
template <class Transcoder>
TTranscoded InPieces(std::string_view in, const std::vector<std::size_t>& cuts) {
    TTranscoded out;
    Transcoder transcoder;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        transcoder.Take(in.substr(from, cut - from), out.Bytes);
        from = cut;
    }
    transcoder.Take(in.substr(from), out.Bytes);
    transcoder.Finish(out.Bytes);
    out.Replaced = transcoder.Replaced();
    return out;
}

std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
        hex += ' ';
    }
    return hex;
}

// Whole, cut at every byte, and cut into random pieces: each the
// reference's bytes and count.
template <class Transcoder>
void ExpectSameEveryCut(std::string_view in, const TTranscoded& expected, std::mt19937& random) {
    SCOPED_TRACE(in.size() <= 64 ? Hex(in) : "a text of " + std::to_string(in.size()) + " bytes");
    const auto check = [&](const std::vector<std::size_t>& cuts, const char* how) {
        const TTranscoded got = InPieces<Transcoder>(in, cuts);
        ASSERT_EQ(Hex(got.Bytes), Hex(expected.Bytes)) << how;
        ASSERT_EQ(got.Replaced, expected.Replaced) << how;
    };
    check({}, "whole");
    for (std::size_t cut = 0; cut <= in.size(); ++cut) check({cut}, "cut once");
    for (int round = 0; round < 8; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < in.size();) {
            at += std::uniform_int_distribution<std::size_t>(0, 5)(random);
            cuts.push_back(std::min(at, in.size()));
        }
        check(cuts, "cut into small pieces");
    }
}

// Random code page 932 text of the kinds that take different paths: ASCII
// runs of every length (the sixteen-byte steps and their ends at every
// offset), valid pairs, the codes Windows writes back as others, half-width
// katakana, bytes that are never valid, lead bytes with a bad second byte,
// unassigned codes, a lead byte last.
std::string RandomCp932(std::mt19937& random, std::size_t pieces) {
    static const std::vector<std::string> kOdd = {
        "\x80",     "\xA0",     "\xFD",     "\xFE",     "\xFF",      // never valid
        "\x81",                                                      // a lead byte alone (or before what follows)
        "\x81\x7F", "\x9F\x0A", "\xE0\xFD",                          // a lead byte and a byte no pair ends with
        "\x85\x40", "\xEB\x40",                                      // unassigned
        "\x87\x90", "\xED\x40", "\xEE\xFC", "\xFA\x4A", "\xFA\x54",  // written back as other codes
        "\xF0\x40", "\xF9\xFC",                                      // user-defined
        "\x81\x5F", "\x81\x60", "\x5C",     "\x7E",     std::string(1, '\0'),
        "\r\n",                          // ＼ ～ \ ~ NUL
        "\xB1",     "\xDF",     "\xA1",  // half-width katakana
    };
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0: {
            const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(random);
            for (std::size_t k = 0; k < n; ++k)
                text += static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(random));
            break;
        }
        case 1: {  // a pair of any lead and any second byte
            static const std::vector<unsigned> kLeads = [] {
                std::vector<unsigned> leads;
                for (unsigned b = 0x81; b <= 0xFC; ++b)
                    if (IsCp932Lead(b)) leads.push_back(b);
                return leads;
            }();
            text += static_cast<char>(kLeads[std::uniform_int_distribution<std::size_t>(0, kLeads.size() - 1)(random)]);
            text += static_cast<char>(std::uniform_int_distribution<int>(0x40, 0xFC)(random));
            break;
        }
        case 2:
            text += "\x82\xA0\x8A\xBF\x8E\x9A";  // あ漢字
            break;
        case 3:
            text += kOdd[std::uniform_int_distribution<std::size_t>(0, kOdd.size() - 1)(random)];
            break;
        default:
            text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
    }
    return text;
}

// Random UTF-8 of the kinds that take different paths: ASCII runs, two-,
// three- and four-byte characters, characters code page 932 lacks or holds
// under another code, "?" itself, kept-byte characters, lone surrogates,
// overlong forms, characters cut short, stray continuation bytes.
std::string RandomUtf8(std::mt19937& random, std::size_t pieces) {
    static const std::vector<std::string> kOdd = {
        "\xED\xA0\x80",
        "\xED\xBF\xBF",  // lone surrogates
        "\xE0\x80\xAF",
        "\xC0\xAF",
        "\xF0\x80\x80\x80",  // overlong
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xE3\x81",
        "\xF0\x9F\x98",
        "\xC3",  // cut short
        "\x80",
        "\xBF",
        "\xFF",
        "\xFE",  // never a start
        "?",
        "\xEF\xBF\xBD",  // "?" and U+FFFD
        "\xF3\xB0\x80\x80",
        "\xF3\xB0\x83\xBF",  // U+F0000, U+F00FF: characters here
        "\xF0\x9F\x98\x80",  // U+1F600
        "\xE2\x80\x94",
        "\xE2\x88\x92",
        "\xE3\x80\x9C",  // — − 〜: one-way codes
        "\xEF\xBD\x9E",
        "\xC2\xA5",
        "\xC2\xA2",  // ～ ¥ ¢
        "\xE2\x85\xB0",
        "\xEF\xBF\xA2",  // ⅰ ￢: two codes, the preferred one
        "\xEF\xBD\xB1",
        "\xE2\x91\xA0",
        "\xE2\x80\x8B",  // ｱ ① U+200B
        "\xCE\xB1",
        "\xD0\x96",
        "\xC3\x97",  // α Ж ×
        "\xEE\x80\x80",
        "\xEE\x9D\x97",  // U+E000, U+E757: user-defined
    };
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0: {
            const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(random);
            for (std::size_t k = 0; k < n; ++k)
                text += static_cast<char>(std::uniform_int_distribution<int>(0x00, 0x7F)(random));
            break;
        }
        case 1: {  // any character of the Basic Multilingual Plane but a surrogate
            char32_t c = 0;
            do c = std::uniform_int_distribution<char32_t>(0x80, 0xFFFF)(random);
            while (c >= 0xD800 && c <= 0xDFFF);
            AppendUtf8(text, c);
            break;
        }
        case 2:
            text += "\xE3\x81\x82\xE6\xBC\xA2\xE5\xAD\x97";  // あ漢字
            break;
        case 3:
            text += kOdd[std::uniform_int_distribution<std::size_t>(0, kOdd.size() - 1)(random)];
            break;
        default:
            text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
    }
    return text;
}

TEST(BulkCp932ToUtf8, EveryOneAndTwoByteSequence) {
    // Every two bytes, whole and cut between them: a pair, a lead byte
    // whose second byte is not one, or two single bytes.
    std::mt19937 random(1);
    for (unsigned first = 0; first < 256; ++first) {
        const std::string one(1, static_cast<char>(first));
        const TTranscoded single = ReferenceCp932ToUtf8(one);
        ASSERT_EQ(TranscodeCp932ToUtf8(one).Bytes, single.Bytes) << Hex(one);
        ASSERT_EQ(TranscodeCp932ToUtf8(one).Replaced, single.Replaced) << Hex(one);
        for (unsigned second = 0; second < 256; ++second) {
            const std::string two = one + static_cast<char>(second);
            const TTranscoded expected = ReferenceCp932ToUtf8(two);
            const TTranscoded whole = TranscodeCp932ToUtf8(two);
            const TTranscoded cut = InPieces<TCp932ToUtf8>(two, {1});
            ASSERT_EQ(whole.Bytes, expected.Bytes) << Hex(two);
            ASSERT_EQ(whole.Replaced, expected.Replaced) << Hex(two);
            ASSERT_EQ(cut.Bytes, expected.Bytes) << Hex(two) << "cut between";
            ASSERT_EQ(cut.Replaced, expected.Replaced) << Hex(two) << "cut between";
        }
    }
}

TEST(BulkCp932ToUtf8, EveryPairAmongAsciiAtEveryOffset) {
    // Every pair once, each at another offset in a line of ASCII, so that
    // each lands at every place of a 64-byte block; the whole run in one
    // text as a log would give it. Sparse pairs among long ASCII runs, and
    // pairs packed close as in Japanese text, take different paths.
    for (const std::size_t spacing : {std::size_t{37}, std::size_t{3}}) {
        SCOPED_TRACE(spacing);
        std::string text;
        std::size_t n = 0;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsCp932Lead(lead)) continue;
            for (unsigned second = 0; second < 256; ++second, ++n) {
                text.append(n % spacing, 'a');
                text += static_cast<char>(lead);
                text += static_cast<char>(second);
            }
        }
        const TTranscoded expected = ReferenceCp932ToUtf8(text);
        const TTranscoded got = TranscodeCp932ToUtf8(text);
        EXPECT_TRUE(got.Bytes == expected.Bytes);
        EXPECT_EQ(got.Replaced, expected.Replaced);
        EXPECT_GT(expected.Replaced, 0u);
    }
}

TEST(BulkCp932ToUtf8, RandomTextCutAnywhere) {
    std::mt19937 random(2);
    for (std::size_t round = 0; round < 300; ++round) {
        const std::string text = RandomCp932(random, 1 + round % 24);
        ExpectSameEveryCut<TCp932ToUtf8>(text, ReferenceCp932ToUtf8(text), random);
        if (HasFatalFailure()) return;
    }
}

TEST(BulkUtf8ToCp932, EveryCharacterAndEveryTwoBytes) {
    // Every code point (surrogates too, as the three bytes a lone one has),
    // whole and cut after each byte; then every two bytes.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        std::string text;
        if (c >= 0xD800 && c <= 0xDFFF)
            text = {static_cast<char>(0xED), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            AppendUtf8(text, c);
        const TTranscoded expected = ReferenceUtf8ToCp932(text);
        const TTranscoded whole = TranscodeUtf8ToCp932(text);
        ASSERT_EQ(Hex(whole.Bytes), Hex(expected.Bytes)) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(whole.Replaced, expected.Replaced) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        if (c < 0x10000 || c % 97 == 0) {
            for (std::size_t cut = 1; cut < text.size(); ++cut) {
                const TTranscoded got = InPieces<TUtf8ToCp932>(text, {cut});
                ASSERT_EQ(got.Bytes, expected.Bytes) << "U+" << std::hex << static_cast<std::uint32_t>(c);
                ASSERT_EQ(got.Replaced, expected.Replaced) << "U+" << std::hex << static_cast<std::uint32_t>(c);
            }
        }
    }
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::string two{static_cast<char>(first), static_cast<char>(second)};
            const TTranscoded expected = ReferenceUtf8ToCp932(two);
            const TTranscoded whole = TranscodeUtf8ToCp932(two);
            const TTranscoded cut = InPieces<TUtf8ToCp932>(two, {1});
            ASSERT_EQ(whole.Bytes, expected.Bytes) << Hex(two);
            ASSERT_EQ(whole.Replaced, expected.Replaced) << Hex(two);
            ASSERT_EQ(cut.Bytes, expected.Bytes) << Hex(two) << "cut between";
            ASSERT_EQ(cut.Replaced, expected.Replaced) << Hex(two) << "cut between";
        }
    }
}

TEST(BulkUtf8ToCp932, RandomTextCutAnywhere) {
    std::mt19937 random(3);
    for (std::size_t round = 0; round < 300; ++round) {
        const std::string text = RandomUtf8(random, 1 + round % 24);
        ExpectSameEveryCut<TUtf8ToCp932>(text, ReferenceUtf8ToCp932(text), random);
        if (HasFatalFailure()) return;
    }
}

TEST(BulkTranscode, LongTextsBothWays) {
    // Texts past the transcoders' inner chunks (16 KiB), in 64 KiB pieces
    // and in pieces of odd sizes.
    std::mt19937 random(4);
    const std::string cp932 = RandomCp932(random, 40000);
    const std::string utf8 = RandomUtf8(random, 40000);
    ASSERT_GT(cp932.size(), 100000u);
    const TTranscoded toUtf8 = ReferenceCp932ToUtf8(cp932);
    const TTranscoded toCp932 = ReferenceUtf8ToCp932(utf8);
    for (const std::size_t piece : {std::size_t{65536}, std::size_t{16383}, std::size_t{1001}}) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = piece; at < cp932.size(); at += piece) cuts.push_back(at);
        const TTranscoded a = InPieces<TCp932ToUtf8>(cp932, cuts);
        EXPECT_TRUE(a.Bytes == toUtf8.Bytes) << piece;
        EXPECT_EQ(a.Replaced, toUtf8.Replaced) << piece;
        cuts.clear();
        for (std::size_t at = piece; at < utf8.size(); at += piece) cuts.push_back(at);
        const TTranscoded b = InPieces<TUtf8ToCp932>(utf8, cuts);
        EXPECT_TRUE(b.Bytes == toCp932.Bytes) << piece;
        EXPECT_EQ(b.Replaced, toCp932.Replaced) << piece;
    }
}

}  // namespace
