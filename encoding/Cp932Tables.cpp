#include "encoding/Cp932Tables.h"

// The tables' use, the same on every system; how they are built is the
// system's part: Cp932TablesIconv.cpp (glibc iconv) or Cp932TablesWindows.cpp
// (Windows' own code page 932).

namespace {

// The five single bytes Shift-JIS leaves unassigned, as Windows maps them,
// both ways: 0x80 is U+0080 and 0xA0, 0xFD-0xFF are the private-use
// characters U+F8F0-U+F8F3. glibc's CP932 reads them as not valid, and a log
// written in UTF-8 would lose them (U+FFFD); with Windows' mapping every byte
// of such a log survives the round trip, on every system alike.
struct TWindowsSingle {
    unsigned char Byte;
    char16_t Char;
};
constexpr TWindowsSingle kWindowsSingles[] = {
    {0x80, u'\u0080'}, {0xA0, u'\uF8F0'}, {0xFD, u'\uF8F1'}, {0xFE, u'\uF8F2'}, {0xFF, u'\uF8F3'}};

}  // namespace

TCp932Tables::TCp932Tables() {
    BuildDecoding();
    BuildEncoding();
    for (const TWindowsSingle& single : kWindowsSingles) {
        singles_[0][single.Byte] = singles_[1][single.Byte] = single.Char;
        codes_[single.Char] = single.Byte;
    }
}

// C++ makes the initialisation of a function's static thread-safe.
const TCp932Tables& Cp932Tables() {
    static const TCp932Tables tables;
    return tables;
}

TCp932Char DecodeCp932Char(std::string_view bytes, std::size_t at) noexcept {
    const TCp932Tables& t = Cp932Tables();
    const auto b = static_cast<unsigned char>(bytes[at]);
    if (IsCp932Lead(b)) {
        if (at + 1 < bytes.size()) {
            const char16_t c = t.Pairs()[b << 8 | static_cast<unsigned char>(bytes[at + 1])];
            if (c != kCp932BeyondTable) return {c, 2, true};
        }
    } else if (const char16_t c = t.Singles(false)[b]; c != kCp932BeyondTable) {
        return {c, 1, true};
    }
    return {kKeptByteBase + b, 1, false};
}

int Cp932CodeOf(char32_t c) noexcept {
    if (IsKeptByte(c)) return static_cast<int>(c - kKeptByteBase);
    if (c >= 0x10000) return -1;
    const std::uint16_t code = Cp932Tables().Codes()[c];
    if (code == kCp932Surrogate || (code == '?' && c != U'?')) return -1;
    return code;
}

unsigned Cp932Size(char32_t c) noexcept {
    if (IsKeptByte(c)) return 0;
    const int code = Cp932CodeOf(c);
    return code < 0 ? 0 : code > 0xFF ? 2 : 1;
}

unsigned Cp932HeldSize(char32_t c) noexcept {
    const unsigned size = Cp932Size(c);
    if (size == 0) return 0;
    const TCp932Tables& t = Cp932Tables();
    const auto code = static_cast<unsigned>(Cp932CodeOf(c));
    const char16_t back = size == 1 ? t.Singles(false)[code] : t.Pairs()[code];
    return back == c ? size : 0;
}
