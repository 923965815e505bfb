// Bytes classified in bulk for the transcoders and the column counts: runs
// of ASCII found and copied, and 64-byte blocks turned into bit masks of
// their bytes' classes, sixteen bytes at a time with SSE2 wherever the
// processor has it, unless the build turns it off (MIRELO_SIMD=OFF), and
// byte by byte otherwise. Most of a log is ASCII between its double-byte
// characters (times, breaks, the space that starts a remark, ASCII names),
// and a byte-at-a-time loop pays a branch per byte for it; in mixed text a
// mask lets a loop find where the next character starts without waiting
// for the byte to be loaded, or for a branch that guesses wrong.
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
        const auto high =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))));
        if (high != 0) return at + static_cast<std::size_t>(std::countr_zero(high));
    }
#endif
    for (; size - at >= 8; at += 8) {
        if (const std::uint64_t high = encoding_detail::HighBits(p + at)) return at + encoding_detail::FirstHigh(high);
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

// The bytes of the 64 at p that are 0x80 or above, bit i for byte i.
inline std::uint64_t HighMask64(const unsigned char* p) noexcept {
#if MIRELO_ENCODING_SSE2
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(block))) << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(p[i] >> 7) << i;
    return mask;
#endif
}

// The bytes of the 64 at p that are in code page 932's lead byte ranges,
// 0x81-0x9F and 0xE0-0xFC, bit i for byte i (whether a byte leads a pair
// depends on the bytes before it).
inline std::uint64_t Cp932LeadMask64(const unsigned char* p) noexcept {
#if MIRELO_ENCODING_SSE2
    // SSE2 compares signed bytes: with the top bit flipped, 0x81-0x9F are
    // 0x01-0x1F and 0xE0-0xFC are 0x60-0x7C.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), flip);
        const __m128i low =
            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_setzero_si128()), _mm_cmplt_epi8(x, _mm_set1_epi8(0x20)));
        const __m128i high =
            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x5F)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7D)));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, high))))
                << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned b = p[i];
        mask |= static_cast<std::uint64_t>((b - 0x81u < 0x1Fu) | (b - 0xE0u < 0x1Du)) << i;
    }
    return mask;
#endif
}

// How many bytes after the first `period` of the `size` bytes at p go on
// repeating them (p[i] == p[i - period]), in whole periods: a run of one
// character repeated, such as a name of U+200B, is measured at once.
inline std::size_t RepeatedBytes(const unsigned char* p, std::size_t size, std::size_t period) noexcept {
    std::size_t at = period;
#if MIRELO_ENCODING_SSE2
    for (; size - at >= 16; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - period));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
        if (same != 0xFFFF) {
            at += static_cast<std::size_t>(std::countr_one(same));
            return (at - period) / period * period;
        }
    }
#endif
    for (; size - at >= 8; at += 8) {
        std::uint64_t here, before;
        std::memcpy(&here, p + at, 8);
        std::memcpy(&before, p + at - period, 8);
        if (here != before) break;
    }
    while (at < size && p[at] == p[at - period]) ++at;
    return (at - period) / period * period;
}

// The same backwards: how many bytes before the last `period` of the `end`
// bytes at p repeat them (p[i] == p[i + period]), in whole periods.
inline std::size_t RepeatedBytesBefore(const unsigned char* p, std::size_t end, std::size_t period) noexcept {
    std::size_t at = end - period;  // the bytes before `at` are to be matched, from the last
#if MIRELO_ENCODING_SSE2
    for (; at >= 16; at -= 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 16));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 16 + period));
        const auto same = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, after)));
        if (same != 0xFFFF) {
            at -= static_cast<std::size_t>(std::countl_one(same));
            return (end - period - at) / period * period;
        }
    }
#endif
    for (; at >= 8; at -= 8) {
        std::uint64_t here, after;
        std::memcpy(&here, p + at - 8, 8);
        std::memcpy(&after, p + at - 8 + period, 8);
        if (here != after) break;
    }
    while (at > 0 && p[at - 1] == p[at - 1 + period]) --at;
    return (end - period - at) / period * period;
}
