// The tables from Windows' own code page 932 (MultiByteToWideChar and
// WideCharToMultiByte), with no iconv on the system. They come out the same as
// the tables built from glibc's "CP932" on Linux, so that a log converts to
// the same bytes and counts the same columns on both systems;
// scripts/check-windows.sh compares the two code by code. Two things are
// the same on both systems by construction:
//
// - the five single bytes Shift-JIS leaves unassigned (0x80, 0xA0,
//   0xFD-0xFF) read and write as Windows maps them (U+0080, U+F8F0-U+F8F3);
//   glibc reads them as not valid, so Cp932Tables.cpp sets them after either
//   system's part, and this part leaves them out (with MB_ERR_INVALID_CHARS
//   Windows itself reports 0xA0 and 0xFD-0xFF as not valid);
// - glibc writes nine characters one way only (kOneWay); Windows writes them
//   only as a best fit, or not at all, and best fit is off here because it
//   also swaps hundreds of other characters for look-alikes: they are
//   listed here as glibc writes them.
#include "encoding/Cp932Tables.h"

#include <windows.h>

#include <stdexcept>

namespace {

constexpr UINT kCodePage = 932;

// Is b, not being a lead byte, a character of Shift-JIS text: ASCII
// (0x00-0x7F) or a half-width katakana (0xA1-0xDF)?
constexpr bool IsSingleByteText(unsigned b) noexcept { return b < 0x80 || (b >= 0xA1 && b <= 0xDF); }

// The one character the system reads from the bytes, or kCp932BeyondTable
// when they are not exactly one valid character of the Basic Multilingual
// Plane outside the surrogates.
char16_t SystemChar(const char* in, int size) noexcept {
    wchar_t out[4];
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, in, size, out, 4) != 1) return kCp932BeyondTable;
    const auto c = static_cast<char16_t>(out[0]);
    if (c == kCp932BeyondTable || (c >= 0xD800 && c <= 0xDFFF)) return kCp932BeyondTable;
    return c;
}

// The characters glibc writes one way only, as the code of the character code
// page 932 holds in their place (the JIS X 0208 reading of those codes):
// 〜 as ～, ‖ as ∥, − as －, — as ―, ¢ £ ¬ as their full-width forms, ¥ as
// 0x5C and ‾ as 0x7E.
struct TOneWay {
    char16_t Char;
    std::uint16_t Code;
};
constexpr TOneWay kOneWay[] = {{u'\u00A2', 0x8191}, {u'\u00A3', 0x8192}, {u'\u00A5', 0x5C},
                               {u'\u00AC', 0x81CA}, {u'\u2014', 0x815C}, {u'\u2016', 0x8161},
                               {u'\u203E', 0x7E},   {u'\u2212', 0x817C}, {u'\u301C', 0x8160}};

}  // namespace

void TCp932Tables::BuildDecoding() {
    // The lead bytes are the system's own (its code page 932 lead-byte
    // table); the decoding loops take them by arithmetic, so they must agree.
    CPINFO info{};
    if (!GetCPInfo(kCodePage, &info) || info.MaxCharSize != 2)
        throw std::runtime_error("code page 932 is not available on this system");
    std::array<bool, 256> lead{};
    for (unsigned i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
        for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) lead[b] = true;
    for (unsigned b = 0; b < 256; ++b)
        if (lead[b] != (IsCp932Lead(b) != 0))
            throw std::runtime_error("the system's code page 932 has other lead bytes than code page 932");

    for (unsigned b = 0; b < 256; ++b) {
        const char in[1] = {static_cast<char>(b)};
        singles_[0][b] = !lead[b] && IsSingleByteText(b) ? SystemChar(in, 1) : kCp932BeyondTable;
    }
    singles_[1] = singles_[0];
    singles_[1]['\r'] = singles_[1]['\n'] = kCp932BeyondTable;

    pairs_.assign(0x10000, kCp932BeyondTable);
    for (unsigned first = 0; first < 256; ++first) {
        if (!lead[first]) continue;
        for (unsigned second = 0; second < 256; ++second) {
            const char in[2] = {static_cast<char>(first), static_cast<char>(second)};
            pairs_[first << 8 | second] = SystemChar(in, 2);
        }
    }
}

// Asking the system for every character, rather than inverting the decoding
// table, gives the code Windows prefers for the characters that have two
// (0xED40 and 0xFA5C both decode to U+7E8A; 0xFA5C is written).
void TCp932Tables::BuildEncoding() {
    // The code of a character when it reads back as that same character here.
    const auto decodesTo = [this](std::uint16_t code, char16_t c) {
        if (code <= 0xFF) return !IsCp932Lead(code) && singles_[0][code] == c;
        return IsCp932Lead(code >> 8u) != 0 && pairs_[code] == c;
    };

    codes_.assign(0x10000, '?');
    codes_[0] = 0;
    for (std::uint32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            codes_[c] = kCp932Surrogate;
            continue;
        }
        const auto wide = static_cast<wchar_t>(c);
        unsigned char out[4];
        BOOL usedDefault = FALSE;
        // No best fit: a character code page 932 does not hold must not come
        // out as a look-alike of it.
        const int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, reinterpret_cast<char*>(out),
                                             sizeof out, nullptr, &usedDefault);
        if (usedDefault || (size != 1 && size != 2)) continue;
        const auto code = static_cast<std::uint16_t>(size == 2 ? out[0] << 8 | out[1] : out[0]);
        if (decodesTo(code, static_cast<char16_t>(c))) codes_[c] = code;
    }

    for (const TOneWay& oneWay : kOneWay) {
        const std::uint16_t code = oneWay.Code;
        const bool decodes = code <= 0xFF ? singles_[0][code] != kCp932BeyondTable : pairs_[code] != kCp932BeyondTable;
        if (codes_[oneWay.Char] == '?' && decodes) codes_[oneWay.Char] = code;
    }
}
