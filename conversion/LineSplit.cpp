/*
 * Searches a text for CR or LF from either end, sixteen bytes at a time under SSE2 and singly for
 * the remainder, and copies a text into a list of owned lines.
 */
#include "conversion/LineSplit.h"

std::size_t FindBreak(std::string_view text) noexcept {
    const char* const p = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
#if MIRELO_SSE2
    // Runs through a line longer than a piece, so it must keep pace with
    // reading: 16 bytes at a time.
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    for (; at + 16 <= size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const unsigned bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, lfs))));
        // Bit i stands for byte at + i, so the lowest set bit is the earliest break: at 16 with
        // bit 3 gives 19.
        if (bits != 0) return at + static_cast<std::size_t>(std::countr_zero(bits));
    }
#endif
    for (; at < size; ++at)
        if (p[at] == '\r' || p[at] == '\n') return at;
    return size;
}

std::size_t FindLastBreak(std::string_view text) noexcept {
    const char* const p = text.data();
    std::size_t at = text.size();
#if MIRELO_SSE2
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    for (; at >= 16; at -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 16));
        const auto bits = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, lfs))));
        // Shifted to the top half, the mask's leading zeros count back from the block's last byte:
        // at 32 with bits 2 and 4 set, 11 zeros give 20.
        if (bits != 0) return at - 1 - static_cast<std::size_t>(std::countl_zero(bits << 16));
    }
#endif
    // Under 16 bytes remain here, all at the front of the text.
    for (; at > 0; --at)
        if (p[at - 1] == '\r' || p[at - 1] == '\n') return at - 1;
    return text.size();
}

TLineList SplitLines(std::string_view text) {
    TLineList lines;
    // Empty lines inside the text are kept; an empty text gives an empty list.
    ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}
