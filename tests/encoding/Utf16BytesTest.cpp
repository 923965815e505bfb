#include "encoding/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string ToUtf16(const std::string& utf8, bool big, std::size_t piece, std::size_t* replaced = nullptr) {
    TUtf8ToUtf16 to(big);
    std::string out;
    for (std::size_t at = 0; at < utf8.size(); at += piece) to.Take(utf8.substr(at, piece), out);
    to.Finish(out);
    if (replaced != nullptr) *replaced = to.Replaced();
    return out;
}

std::string ToUtf8(const std::string& utf16, bool big, std::size_t piece) {
    TUtf16ToUtf8 to(big);
    std::string out;
    for (std::size_t at = 0; at < utf16.size(); at += piece) to.Take(utf16.substr(at, piece), out);
    to.Finish(out);
    return out;
}

// Known units both ways: あ, 𐐷 (a pair), lone surrogates of both kinds (a
// low one before a high one: the other way round they would make a pair),
// NUL; little- and big-endian.
TEST(Utf16Bytes, KnownUnits) {
    const std::string utf8 = "a\0"s + "あ𐐷" + "\xED\xB8\x80" + "\xED\xA0\x80";
    const std::string little = "a\0\0\0\x42\x30\x01\xD8\x37\xDC\x00\xDE\x00\xD8"s;
    const std::string big = "\0a\0\0\x30\x42\xD8\x01\xDC\x37\xDE\x00\xD8\x00"s;
    EXPECT_EQ(ToUtf16(utf8, false, utf8.size()), little);
    EXPECT_EQ(ToUtf16(utf8, true, 1), big);
    EXPECT_EQ(ToUtf8(little, false, 3), utf8);
    EXPECT_EQ(ToUtf8(big, true, 1), utf8);
}

// What UTF-16 cannot hold becomes U+FFFD and is counted, byte by byte as
// the UTF-8 rules count it (a character cut off at the end is two bytes
// here); an odd last byte becomes U+FFFD.
TEST(Utf16Bytes, WhatCannotBeHeld) {
    std::size_t replaced = 0;
    const std::string bad =
        "\xFF"
        "b\xE3\x81";
    const std::string expected =
        "\xFD\xFF"
        "b\0\xFD\xFF\xFD\xFF"s;
    EXPECT_EQ(ToUtf16(bad, false, 2, &replaced), expected);
    EXPECT_EQ(replaced, 3u);
    EXPECT_EQ(ToUtf8("a\0b"s, false, 1), "a\xEF\xBF\xBD");
}

// Random text of every kind of unit, in pieces of every size, gives what it
// gives whole, and comes back byte for byte.
TEST(Utf16Bytes, PiecesAndRoundTrip) {
    std::mt19937 rng(16);
    const std::vector<std::string> pool = {"a", "\r\n", "é", "あ", "😀", "\xED\xA0\x80", "\xED\xBF\xBF", "\0"s, "界"};
    for (int i = 0; i < 500; ++i) {
        std::string utf8;
        for (std::size_t n = rng() % 60; n > 0; --n) {
            const std::string& next = pool[rng() % pool.size()];
            // A high surrogate then a low one would read back as a pair.
            if (utf8.ends_with("\xED\xA0\x80") && next == "\xED\xBF\xBF") utf8 += "a";
            utf8 += next;
        }
        const bool big = i % 2 == 1;
        const std::string whole = ToUtf16(utf8, big, utf8.size() + 1);
        const std::size_t piece = 1 + rng() % 7;
        ASSERT_EQ(ToUtf16(utf8, big, piece), whole) << "case " << i;
        ASSERT_EQ(ToUtf8(whole, big, piece), utf8) << "case " << i;
    }
}

}  // namespace
