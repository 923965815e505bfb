#include "Cp932Tables.h"

// The tables' use, the same on every system; how they are built is the
// system's part: Cp932TablesIconv.cpp (glibc iconv) or Cp932TablesWindows.cpp
// (Windows' own code page 932).

TCp932Tables::TCp932Tables() {
    BuildDecoding();
    BuildEncoding();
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
