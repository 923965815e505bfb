// How a text is cut into lines, shared by the window's panes and the
// command-line converter: a break is CR LF, a lone LF or a lone CR, and a
// break at the very end of the text does not start an extra empty line. Every
// other byte, NUL included, is an ordinary byte of its line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "ConvertLog.h"

namespace line_split_detail {

// Bit i of the result is set when byte i of the 64 bytes at p is CR or LF.
inline std::uint64_t BreakMask64(const char* p) noexcept {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if (p[i] == '\r' || p[i] == '\n') mask |= std::uint64_t{1} << i;
    return mask;
#endif
}

}  // namespace line_split_detail

// Calls f(std::string_view line) for every line of text, in order, with views
// into text. Linear in the text's size whatever its breaks.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    const char* const begin = text.data();
    const std::size_t size = text.size();
    // The breaks are found 64 bytes at a time as a bit mask, so that a log of
    // short lines costs one scan of its bytes instead of a search per line.
    std::size_t lineStart = 0;
    for (std::size_t block = 0; block < size; block += 64) {
        std::uint64_t mask;
        if (size - block >= 64) {
            mask = line_split_detail::BreakMask64(begin + block);
        } else {
            char tail[64] = {};
            std::memcpy(tail, begin + block, size - block);
            mask = line_split_detail::BreakMask64(tail) & ((std::uint64_t{1} << (size - block)) - 1);
        }
        while (mask != 0) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
            mask &= mask - 1;
            if (at < lineStart) continue;  // the LF of a CR LF already taken
            f(std::string_view(begin + lineStart, at - lineStart));
            const bool crLf = begin[at] == '\r' && at + 1 < size && begin[at + 1] == '\n';
            lineStart = at + (crLf ? 2 : 1);
        }
    }
    // A break at the very end starts no extra line.
    if (lineStart < size) f(std::string_view(begin + lineStart, size - lineStart));
}

// The lines of text as a list of copies.
TLineList SplitLines(std::string_view text);
