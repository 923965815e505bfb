// Runs of ASCII found and copied in bulk: sixteen bytes at a time with SSE2
// wherever the processor has it, unless the build turns it off
// (MIRELO_SIMD=OFF), eight at a time otherwise. Most of a log is ASCII
// between its double-byte characters (times, breaks, the space that starts a
// remark, ASCII names), and a byte-at-a-time loop pays a branch per byte
// for it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if (!defined(MIRELO_SIMD) || MIRELO_SIMD) && (defined(__SSE2__) || defined(_M_X64))
#define MIRELO_ENCODING_SSE2 1
#include <emmintrin.h>
#else
#define MIRELO_ENCODING_SSE2 0
#endif

namespace encoding_detail {

// Where the eight bytes of word that are 0x80 or above are, as their high
// bits; 0 when all eight are ASCII.
inline std::uint64_t HighBits(const unsigned char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word & 0x8080808080808080u;
}

// The first of the eight bytes whose high bit is in bits (not 0).
inline std::size_t FirstHigh(std::uint64_t bits) noexcept {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(bits)) / 8;
}

}  // namespace encoding_detail

// How many of the `size` bytes at p, from the first, are ASCII.
inline std::size_t AsciiRunLength(const unsigned char* p, std::size_t size) noexcept {
    std::size_t at = 0;
#if MIRELO_ENCODING_SSE2
    for (; size - at >= 16; at += 16) {
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))));
        if (high != 0) return at + static_cast<std::size_t>(std::countr_zero(high));
    }
#endif
    for (; size - at >= 8; at += 8) {
        if (const std::uint64_t high = encoding_detail::HighBits(p + at))
            return at + encoding_detail::FirstHigh(high);
    }
    while (at < size && p[at] < 0x80) ++at;
    return at;
}

// Copies the ASCII bytes that start the `size` bytes at `from` to `to` and
// returns how many there were. `to` needs room for `size` bytes: bytes past
// the run may be written too, and are left for the caller to overwrite.
inline std::size_t CopyAsciiRun(const unsigned char* from, std::size_t size, char* to) noexcept {
    std::size_t at = 0;
#if MIRELO_ENCODING_SSE2
    for (; size - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
        if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(block)))
            return at + static_cast<std::size_t>(std::countr_zero(high));
    }
#endif
    for (; size - at >= 8; at += 8) {
        std::memcpy(to + at, from + at, 8);
        if (const std::uint64_t high = encoding_detail::HighBits(from + at))
            return at + encoding_detail::FirstHigh(high);
    }
    for (; at < size && from[at] < 0x80; ++at) to[at] = static_cast<char>(from[at]);
    return at;
}
