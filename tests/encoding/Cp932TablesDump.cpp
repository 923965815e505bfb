// Prints what the code page 932 tables give, one line per valid code and per
// character that has a code, so that the tables built on two systems can be
// compared with diff: scripts/check-windows.sh compares those built from
// Windows' own code page 932 (under Wine) with those built from glibc's.
//   S 41 0041      the single byte 0x41 reads as U+0041
//   P 8140 3000    the pair 0x81 0x40 reads as U+3000
//   E 7E8A FA5C    U+7E8A is written as 0xFA5C
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "encoding/Cp932Tables.h"

int main() {
#ifdef _WIN32
    // Lines end in LF on both systems.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    for (unsigned first = 0; first < 256; ++first) {
        const char single[1] = {static_cast<char>(first)};
        if (const TCp932Char c = DecodeCp932Char({single, 1}, 0); c.Valid)
            std::printf("S %02X %04X\n", first, static_cast<unsigned>(c.Char));
        if (!IsCp932Lead(first)) continue;
        for (unsigned second = 0; second < 256; ++second) {
            const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
            if (const TCp932Char c = DecodeCp932Char({pair, 2}, 0); c.Valid)
                std::printf("P %02X%02X %04X\n", first, second, static_cast<unsigned>(c.Char));
        }
    }
    for (char32_t c = 0; c < 0x10000; ++c)
        if (const int code = Cp932CodeOf(c); code >= 0)
            std::printf(code > 0xFF ? "E %04X %04X\n" : "E %04X %02X\n", static_cast<unsigned>(c),
                        static_cast<unsigned>(code));
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
