// The tables of code page 932, shared by the command line and the window.
//
// They are built once, on first use, from the system's own table: glibc
// iconv's "CP932" (the same table as Windows' code page 932, including its
// choice of the preferred code for the characters that have two;
// Cp932TablesIconv.cpp), or on Windows the system's code page 932
// (Cp932TablesWindows.cpp, which lists by hand the nine characters glibc
// writes one way only, so that it comes out the same as glibc's table). On
// either system the five single bytes Shift-JIS leaves unassigned then map as
// Windows maps them (Cp932Tables.cpp). Every conversion after that is a table
// look-up per character. No Qt here: the panes' text (Cp932Utf16), the
// transcoding (Transcode) and the column widths (Columns) all read these
// tables.
#pragma once

#include "cp932/Cp932Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The lead bytes of code page 932 (0x81-0x9F, 0xE0-0xFC), by arithmetic: 1 or
// 0. A decoding loop's speed is the chain from one character's first byte to
// the next one's, and a table look-up in that chain would cost a load's
// latency per character.
constexpr unsigned IsCp932Lead(unsigned b) noexcept {
    return static_cast<unsigned>(cp932::IsLeadByte(static_cast<unsigned char>(b)));
}

// Where a byte that is not valid text goes: U+F0000 + byte, a plane of private
// use that Qt's text widgets, UTF-8 and the clipboard carry unchanged (lone
// surrogates would not survive them).
inline constexpr char32_t kKeptByteBase = 0xF0000;
constexpr bool IsKeptByte(char32_t c) noexcept { return c - kKeptByteBase < 0x100u; }

// In the decoding tables: a byte that needs more than a look-up (a lead byte
// without a valid second byte, a byte that is not valid, a line break that is
// translated). A noncharacter; no code decodes to it.
inline constexpr char16_t kCp932BeyondTable = 0xFFFF;
// In the encoding table: a surrogate, which needs its neighbour. No lead byte
// is 0xFF, so no code is this.
inline constexpr std::uint16_t kCp932Surrogate = 0xFFFF;

class TCp932Tables {
public:
    // Builds the tables from the system's code page 932; throws
    // std::runtime_error when the system has none, or one with other lead
    // bytes.
    TCp932Tables();

    // The character of a single byte, or kCp932BeyondTable. With translate,
    // CR and LF are kCp932BeyondTable too.
    const char16_t* Singles(bool translate) const noexcept { return singles_[translate].data(); }
    // The character of a lead byte and its second byte, indexed by
    // lead * 256 + second; kCp932BeyondTable when the two bytes are not one
    // valid code. Every character of code page 932 lies in the Basic
    // Multilingual Plane.
    const char16_t* Pairs() const noexcept { return pairs_.data(); }
    // The code of a character of the Basic Multilingual Plane: one byte
    // (0x00-0xFF) or lead * 256 + second byte; "?" for a character code page
    // 932 cannot hold, kCp932Surrogate for a surrogate.
    const std::uint16_t* Codes() const noexcept { return codes_.data(); }

private:
    // The system's part (one source file per system).
    void BuildDecoding();
    void BuildEncoding();

    std::array<std::array<char16_t, 256>, 2> singles_{};
    std::vector<char16_t> pairs_;
    std::vector<std::uint16_t> codes_;
};

// The one set of tables, built on first use (thread-safe).
const TCp932Tables& Cp932Tables();

// One character of code page 932 text: the character, or U+F0000 + byte for a
// byte that is not valid there (a lead byte without a valid second byte keeps
// only itself), and how many bytes it took.
struct TCp932Char {
    char32_t Char;
    std::size_t Size;
    bool Valid;
};

// The character that starts at byte `at` (< bytes.size()). NUL is an ordinary
// character.
TCp932Char DecodeCp932Char(std::string_view bytes, std::size_t at) noexcept;

// The code page 932 code of c: 0x00-0xFF for one byte, lead * 256 + second
// for two, -1 when code page 932 cannot hold it. U+F0000..U+F00FF give the
// byte they stand for; characters with two codes give Windows' preferred one.
int Cp932CodeOf(char32_t c) noexcept;

// How many bytes the code page 932 form of c has: 1 or 2, 0 when it has none.
// A kept byte (U+F0000 + byte) has none: it is not a character of the text.
unsigned Cp932Size(char32_t c) noexcept;

// The same, but 0 for a character that code page 932 holds one way only: its
// code reads back as another character (glibc writes U+2212 MINUS SIGN as
// 0x817C, which is U+FF0D FULLWIDTH HYPHEN-MINUS, and U+00A5 YEN SIGN as
// 0x5C, the backslash), so its width is not that code's.
unsigned Cp932HeldSize(char32_t c) noexcept;
