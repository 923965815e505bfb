// The UTF-16 transcoders' SSSE3, AVX2 and AVX-512 kernels (see
// VectorKernels.h for how they are chosen). Both directions build every
// character's units or bytes in its own lane without a branch, as the SSE2
// paths do, and then move the lanes that are kept together at once, with a
// byte shuffle from a table indexed by the lanes' sizes or with AVX-512's
// compress, where the SSE2 paths store lane after lane: mixed text changes
// size too often for a branch to guess, and a store per character was most
// of the time of a Japanese log, whose characters are mostly three bytes of
// UTF-8 between ASCII. Only Utf16Bytes.cpp uses this.
#pragma once

#include "encoding/VectorKernels.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#if MIRELO_ENCODING_SSE2
namespace utf16_kernels {

// Four units of the Basic Multilingual Plane that are not surrogates (in
// the low halves of the 32-bit lanes of u), each as its one to three bytes
// of UTF-8 in the low bytes of its lane, first byte lowest; two and three
// are set in the lanes that take two bytes or more and three.
inline __m128i BmpUtf8Lanes(__m128i u, __m128i& two, __m128i& three) noexcept {
    const __m128i low6 = _mm_set1_epi32(0x3F);
    two = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7F));
    three = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7FF));
    const __m128i last = _mm_slli_epi32(_mm_and_si128(u, low6), 8);
    const __m128i w2 = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(0x80C0), _mm_srli_epi32(u, 6)), last);
    const __m128i w3 = _mm_or_si128(
        _mm_or_si128(_mm_set1_epi32(0x8080E0), _mm_srli_epi32(u, 12)),
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(u, 6), low6), 8), _mm_slli_epi32(last, 8)));
    return _mm_or_si128(_mm_andnot_si128(two, u),
                        _mm_or_si128(_mm_and_si128(_mm_andnot_si128(three, two), w2), _mm_and_si128(three, w3)));
}

}  // namespace utf16_kernels
#endif

#if MIRELO_VECTOR_KERNELS
#include <immintrin.h>

namespace utf16_kernels {

// For each mask of eight 16-bit lanes, the pshufb control that moves the
// lanes set in it to the front, in order, and how many there are.
struct TUnitShuffles {
    alignas(16) std::uint8_t Control[256][16];
    std::uint8_t Count[256];
};

constexpr TUnitShuffles MakeUnitShuffles() noexcept {
    TUnitShuffles table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((mask >> lane & 1) == 0) continue;
            table.Control[mask][2 * kept] = static_cast<std::uint8_t>(2 * lane);
            table.Control[mask][2 * kept + 1] = static_cast<std::uint8_t>(2 * lane + 1);
            ++kept;
        }
        for (unsigned i = 2 * kept; i < 16; ++i) table.Control[mask][i] = 0x80;
        table.Count[mask] = static_cast<std::uint8_t>(kept);
    }
    return table;
}

inline constexpr TUnitShuffles kUnitShuffles = MakeUnitShuffles();

// For four 32-bit lanes that each hold one character's UTF-8 bytes, first
// byte lowest, the control that packs their bytes together, indexed by
// `two | three << 4`, where bit i of two is set when lane i takes two bytes
// or more and of three when it takes three; and the bytes in all.
struct TByteShuffles {
    alignas(16) std::uint8_t Control[256][16];
    std::uint8_t Size[256];
};

constexpr TByteShuffles MakeByteShuffles() noexcept {
    TByteShuffles table{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            const unsigned size = 1 + (index >> lane & 1) + (index >> (lane + 4) & 1);
            for (unsigned b = 0; b < size; ++b) table.Control[index][kept++] = static_cast<std::uint8_t>(4 * lane + b);
        }
        for (unsigned i = kept; i < 16; ++i) table.Control[index][i] = 0x80;
        table.Size[index] = static_cast<std::uint8_t>(kept);
    }
    return table;
}

inline constexpr TByteShuffles kByteShuffles = MakeByteShuffles();

// ---- UTF-8 to UTF-16 ----

// The unit that a character starting at each of eight bytes would give,
// from the byte (b0) and the two after it (b1, b2), each widened to 16
// bits: ASCII, two bytes, or three (ED A0..BF, a surrogate kept as its
// three bytes, gives that surrogate back by the same sum).
inline __m128i StartedUnits(__m128i b0, __m128i b1, __m128i b2) noexcept {
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const __m128i u2 =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6), _mm_and_si128(b1, low6));
    const __m128i u3 = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(_mm_and_si128(b1, low6), 6)),
                                    _mm_and_si128(b2, low6));
    const __m128i ascii = _mm_cmplt_epi16(b0, _mm_set1_epi16(0x80));
    const __m128i three = _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xDF));
    return _mm_or_si128(_mm_and_si128(ascii, b0),
                        _mm_or_si128(_mm_andnot_si128(_mm_or_si128(ascii, three), u2), _mm_and_si128(three, u3)));
}

// Whether the bytes of a window whose classes are these masks (bit i for
// byte i) are ASCII and whole characters of two and three bytes, as far as
// the window shows them: a continuation byte exactly where a lead asks for
// one, no C0, C1 or F0..FF, and no overlong E0 80..9F. A character whose
// lead is near the end may go on past the window: the window keeps only
// the characters that end inside it.
inline bool WholeCharacters(std::uint64_t high, std::uint64_t cont, std::uint64_t lead2, std::uint64_t lead3,
                            std::uint64_t e0, std::uint64_t belowA0, std::uint64_t window) noexcept {
    const std::uint64_t expected = ((lead2 | lead3) << 1 | lead3 << 2) & window;
    const std::uint64_t other = high & ~(cont | lead2 | lead3);
    return ((cont ^ expected) | other | (e0 << 1 & belowA0)) == 0;
}

// How far a window of `kept` bytes (whose characters starting in them were
// written) goes: past the continuation bytes after them that end the last
// of those characters. cont holds the window's continuation bytes.
inline std::size_t PastKept(std::uint64_t cont, unsigned kept) noexcept {
    const auto tail = static_cast<unsigned>(cont >> kept);
    return kept + (tail & 1) + (tail & 1 & (tail >> 1));
}

// The sign bits of 16 bytes, bit i for byte i.
inline std::uint64_t Mask16(__m128i bytes) noexcept {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
}

template <bool Big>
__attribute__((target("ssse3"), always_inline)) inline __m128i Ordered16(__m128i units) noexcept {
    if constexpr (Big) return _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
    return units;
}

// Sixteen bytes at in+at (which starts a character; 18 must be there to be
// read): a run of ASCII at least eight long, widened; or, when they are
// ASCII and whole characters of two and three bytes, the characters that
// start in their first fourteen, each made a unit without a branch on its
// size and the units kept by one shuffle per eight. at and o are moved
// past what was taken; false, with nothing done, for anything else.
template <bool Big>
__attribute__((target("ssse3"), always_inline)) inline bool Utf8Window16(const unsigned char* in, std::size_t& at,
                                                                         char*& o) noexcept {
    const unsigned char* const p = in + at;
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (high == 0 || (high & 0xFF) == 0) {
        const unsigned kept = high == 0 ? 16 : static_cast<unsigned>(std::countr_zero(high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         Big ? _mm_unpacklo_epi8(zero, block) : _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16),
                         Big ? _mm_unpackhi_epi8(zero, block) : _mm_unpackhi_epi8(block, zero));
        at += kept;
        o += 2 * kept;
        return true;
    }
    // Compared as signed bytes: 80..BF are -128..-65, C2..DF -62..-33,
    // E0..EF -32..-17.
    const std::uint64_t cont = Mask16(_mm_cmplt_epi8(block, _mm_set1_epi8(-64)));
    const std::uint64_t lead2 =
        Mask16(_mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-63)), _mm_cmplt_epi8(block, _mm_set1_epi8(-32))));
    const std::uint64_t lead3 =
        Mask16(_mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-33)), _mm_cmplt_epi8(block, _mm_set1_epi8(-16))));
    const std::uint64_t e0 = Mask16(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xE0))));
    const std::uint64_t belowA0 = Mask16(_mm_cmplt_epi8(block, _mm_set1_epi8(-96)));
    if (!WholeCharacters(high, cont, lead2, lead3, e0, belowA0, 0xFFFF)) return false;
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i afterNext = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    const __m128i first = Ordered16<Big>(StartedUnits(_mm_unpacklo_epi8(block, zero), _mm_unpacklo_epi8(next, zero),
                                                      _mm_unpacklo_epi8(afterNext, zero)));
    const __m128i second = Ordered16<Big>(StartedUnits(_mm_unpackhi_epi8(block, zero), _mm_unpackhi_epi8(next, zero),
                                                       _mm_unpackhi_epi8(afterNext, zero)));
    const auto starts = static_cast<unsigned>(~cont) & 0x3FFF;
    const unsigned lowStarts = starts & 0xFF;
    const unsigned highStarts = starts >> 8;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(o),
        _mm_shuffle_epi8(first, _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitShuffles.Control[lowStarts]))));
    o += 2 * kUnitShuffles.Count[lowStarts];
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(o),
        _mm_shuffle_epi8(second, _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitShuffles.Control[highStarts]))));
    o += 2 * kUnitShuffles.Count[highStarts];
    at += PastKept(cont, 14);
    return true;
}

__attribute__((target("avx2"), always_inline)) inline __m256i StartedUnits32(__m256i b0, __m256i b1,
                                                                             __m256i b2) noexcept {
    const __m256i low6 = _mm256_set1_epi16(0x3F);
    const __m256i u2 = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6),
                                       _mm256_and_si256(b1, low6));
    const __m256i u3 =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(_mm256_and_si256(b1, low6), 6)),
                        _mm256_and_si256(b2, low6));
    const __m256i ascii = _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0);
    const __m256i three = _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF));
    return _mm256_or_si256(
        _mm256_and_si256(ascii, b0),
        _mm256_or_si256(_mm256_andnot_si256(_mm256_or_si256(ascii, three), u2), _mm256_and_si256(three, u3)));
}

template <bool Big>
__attribute__((target("avx2"), always_inline)) inline __m256i Ordered32(__m256i units) noexcept {
    if constexpr (Big) return _mm256_or_si256(_mm256_slli_epi16(units, 8), _mm256_srli_epi16(units, 8));
    return units;
}

// Sixteen units at o, kept by the starts of the two groups of eight that
// the lanes of units hold; o is moved past the kept ones.
__attribute__((target("avx2"), always_inline)) inline void KeepUnits(__m256i units, unsigned lowStarts,
                                                                     unsigned highStarts, char*& o) noexcept {
    const __m256i control = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kUnitShuffles.Control[lowStarts]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitShuffles.Control[highStarts])), 1);
    const __m256i kept = _mm256_shuffle_epi8(units, control);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(kept));
    o += 2 * kUnitShuffles.Count[lowStarts];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_extracti128_si256(kept, 1));
    o += 2 * kUnitShuffles.Count[highStarts];
}

// Sixteen bytes from p, each widened to 16 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i Widened(const unsigned char* p) noexcept {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The sign bits of 32 bytes, bit i for byte i.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t Mask32(__m256i bytes) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The same for 32 bytes (34 must be there to be read), keeping the
// characters that start in the first thirty.
template <bool Big>
__attribute__((target("avx2"), always_inline)) inline bool Utf8Window32(const unsigned char* in, std::size_t& at,
                                                                        char*& o) noexcept {
    const unsigned char* const p = in + at;
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(block));
    if (high == 0 || (high & 0xFF) == 0) {
        const unsigned kept = high == 0 ? 32 : static_cast<unsigned>(std::countr_zero(high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), Ordered32<Big>(Widened(p + 0)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), Ordered32<Big>(Widened(p + 16)));
        at += kept;
        o += 2 * kept;
        return true;
    }
    const std::uint64_t cont = Mask32(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), block));
    const std::uint64_t lead2 = Mask32(_mm256_and_si256(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-63)),
                                                        _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), block)));
    const std::uint64_t lead3 = Mask32(_mm256_and_si256(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-33)),
                                                        _mm256_cmpgt_epi8(_mm256_set1_epi8(-16), block)));
    const std::uint64_t e0 = Mask32(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(0xE0))));
    const std::uint64_t belowA0 = Mask32(_mm256_cmpgt_epi8(_mm256_set1_epi8(-96), block));
    if (!WholeCharacters(high, cont, lead2, lead3, e0, belowA0, 0xFFFFFFFF)) return false;
    const __m256i first = Ordered32<Big>(StartedUnits32(Widened(p + 0), Widened(p + 1), Widened(p + 2)));
    const __m256i second = Ordered32<Big>(StartedUnits32(Widened(p + 16), Widened(p + 17), Widened(p + 18)));
    const auto starts = static_cast<unsigned>(~cont) & 0x3FFFFFFF;
    KeepUnits(first, starts & 0xFF, starts >> 8 & 0xFF, o);
    KeepUnits(second, starts >> 16 & 0xFF, starts >> 24, o);
    at += PastKept(cont, 30);
    return true;
}

// The 64-byte kernels (MIRELO_AVX512_TARGET) keep the units where
// characters start, and the bytes each unit needs, with AVX-512's compress
// (VBMI2) instead of a table.

__attribute__((target(MIRELO_AVX512_TARGET), always_inline)) inline __m512i Widened64(const unsigned char* p) noexcept {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

__attribute__((target(MIRELO_AVX512_TARGET), always_inline)) inline __m512i StartedUnits64(__m512i b0, __m512i b1,
                                                                                           __m512i b2) noexcept {
    const __m512i low6 = _mm512_set1_epi16(0x3F);
    const __m512i u2 = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6),
                                       _mm512_and_si512(b1, low6));
    const __m512i u3 =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(_mm512_and_si512(b1, low6), 6)),
                        _mm512_and_si512(b2, low6));
    const __mmask32 ascii = _mm512_cmplt_epu16_mask(b0, _mm512_set1_epi16(0x80));
    const __mmask32 three = _mm512_cmpgt_epu16_mask(b0, _mm512_set1_epi16(0xDF));
    return _mm512_mask_blend_epi16(ascii, _mm512_mask_blend_epi16(three, u2, u3), b0);
}

template <bool Big>
__attribute__((target(MIRELO_AVX512_TARGET), always_inline)) inline __m512i Ordered64(__m512i units) noexcept {
    if constexpr (Big) return _mm512_or_si512(_mm512_slli_epi16(units, 8), _mm512_srli_epi16(units, 8));
    return units;
}

// The same for 64 bytes (66 must be there to be read), keeping the
// characters that start in the first 62; up to 128 bytes are written.
template <bool Big>
__attribute__((target(MIRELO_AVX512_TARGET), always_inline)) inline bool Utf8Window64(const unsigned char* in,
                                                                                      std::size_t& at,
                                                                                      char*& o) noexcept {
    const unsigned char* const p = in + at;
    const __m512i block = _mm512_loadu_si512(p);
    const std::uint64_t high = _mm512_movepi8_mask(block);
    if ((high & 0xFF) == 0) {
        const unsigned kept = high == 0 ? 64 : static_cast<unsigned>(std::countr_zero(high));
        _mm512_storeu_si512(o, Ordered64<Big>(Widened64(p)));
        _mm512_storeu_si512(o + 64, Ordered64<Big>(Widened64(p + 32)));
        at += kept;
        o += 2 * kept;
        return true;
    }
    const std::uint64_t cont = _mm512_cmplt_epi8_mask(block, _mm512_set1_epi8(-64));
    const std::uint64_t lead2 =
        _mm512_cmpgt_epi8_mask(block, _mm512_set1_epi8(-63)) & _mm512_cmplt_epi8_mask(block, _mm512_set1_epi8(-32));
    const std::uint64_t lead3 =
        _mm512_cmpgt_epi8_mask(block, _mm512_set1_epi8(-33)) & _mm512_cmplt_epi8_mask(block, _mm512_set1_epi8(-16));
    const std::uint64_t e0 = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(static_cast<char>(0xE0)));
    const std::uint64_t belowA0 = _mm512_cmplt_epi8_mask(block, _mm512_set1_epi8(-96));
    if (!WholeCharacters(high, cont, lead2, lead3, e0, belowA0, ~std::uint64_t{0})) return false;
    const __m512i first = Ordered64<Big>(StartedUnits64(Widened64(p), Widened64(p + 1), Widened64(p + 2)));
    const __m512i second = Ordered64<Big>(StartedUnits64(Widened64(p + 32), Widened64(p + 33), Widened64(p + 34)));
    const std::uint64_t starts = ~cont & ((std::uint64_t{1} << 62) - 1);
    const auto lowStarts = static_cast<std::uint32_t>(starts);
    const auto highStarts = static_cast<std::uint32_t>(starts >> 32);
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi16(lowStarts, first));
    o += 2 * std::popcount(lowStarts);
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi16(highStarts, second));
    o += 2 * std::popcount(highStarts);
    at += PastKept(cont, 62);
    return true;
}

// ---- UTF-16 to UTF-8 ----

__attribute__((target("avx2"), always_inline)) inline __m256i BmpUtf8Lanes32(__m256i u, __m256i& two,
                                                                             __m256i& three) noexcept {
    const __m256i low6 = _mm256_set1_epi32(0x3F);
    two = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
    three = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
    const __m256i last = _mm256_slli_epi32(_mm256_and_si256(u, low6), 8);
    const __m256i w2 = _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x80C0), _mm256_srli_epi32(u, 6)), last);
    const __m256i w3 =
        _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(0x8080E0), _mm256_srli_epi32(u, 12)),
                        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(u, 6), low6), 8),
                                        _mm256_slli_epi32(last, 8)));
    return _mm256_or_si256(
        _mm256_andnot_si256(two, u),
        _mm256_or_si256(_mm256_and_si256(_mm256_andnot_si256(three, two), w2), _mm256_and_si256(three, w3)));
}

// The table index of four lanes' sizes, from the sign bits of two and three.
__attribute__((target("ssse3"), always_inline)) inline unsigned SizesOf(__m128i two, __m128i three) noexcept {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(two)) | _mm_movemask_ps(_mm_castsi128_ps(three))
                                                                              << 4);
}

// Four lanes of UTF-8 bytes packed and written to o, which is moved past
// them (sixteen bytes are written).
__attribute__((target("ssse3"), always_inline)) inline void PutPacked(__m128i words, unsigned sizes,
                                                                      char*& o) noexcept {
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(o),
        _mm_shuffle_epi8(words, _mm_load_si128(reinterpret_cast<const __m128i*>(kByteShuffles.Control[sizes]))));
    o += kByteShuffles.Size[sizes];
}

// Blocks of eight units with no surrogate among them, from p on; p and o
// are moved past them.
template <bool Big>
__attribute__((target("ssse3"), always_inline)) inline void BmpBlocks16(const unsigned char*& from,
                                                                        const unsigned char* end, char*& out) noexcept {
    const unsigned char* p = from;
    char* o = out;
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    while (end - p >= 16) {
        const __m128i units = Ordered16<Big>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128())) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
            o += 8;
            p += 16;
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, surrogateBits), surrogate)) != 0) break;
        __m128i two, three;
        const __m128i first = BmpUtf8Lanes(_mm_unpacklo_epi16(units, _mm_setzero_si128()), two, three);
        PutPacked(first, SizesOf(two, three), o);
        const __m128i second = BmpUtf8Lanes(_mm_unpackhi_epi16(units, _mm_setzero_si128()), two, three);
        PutPacked(second, SizesOf(two, three), o);
        p += 16;
    }
    from = p;
    out = o;
}

// Eight lanes of UTF-8 bytes (two groups of four) packed and written to o.
__attribute__((target("avx2"), always_inline)) inline void PutPacked32(__m256i words, __m256i two, __m256i three,
                                                                       char*& o) noexcept {
    const auto twoBits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(two)));
    const auto threeBits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(three)));
    const unsigned low = (twoBits & 0xF) | (threeBits & 0xF) << 4;
    const unsigned high = twoBits >> 4 | (threeBits & 0xF0);
    const __m256i control = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByteShuffles.Control[low]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kByteShuffles.Control[high])), 1);
    const __m256i packed = _mm256_shuffle_epi8(words, control);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
    o += kByteShuffles.Size[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_extracti128_si256(packed, 1));
    o += kByteShuffles.Size[high];
}

// Blocks of sixteen units with no surrogate among them, then of eight.
template <bool Big>
__attribute__((target("avx2"), always_inline)) inline void BmpBlocks32(const unsigned char*& from,
                                                                       const unsigned char* end, char*& out) noexcept {
    const unsigned char* p = from;
    char* o = out;
    const __m256i notAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    const __m256i surrogateBits = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
    while (end - p >= 32) {
        const __m256i units = Ordered32<Big>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        if (_mm256_testz_si256(units, notAscii)) {
            // Packed in each half, then the halves' eight bytes side by side.
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(units, units), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
            o += 16;
            p += 32;
            continue;
        }
        if (!_mm256_testz_si256(_mm256_cmpeq_epi16(_mm256_and_si256(units, surrogateBits), surrogate),
                                _mm256_set1_epi8(-1)))
            break;
        __m256i two, three;
        const __m256i first = BmpUtf8Lanes32(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(units)), two, three);
        PutPacked32(first, two, three, o);
        const __m256i second = BmpUtf8Lanes32(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(units, 1)), two, three);
        PutPacked32(second, two, three, o);
        p += 32;
    }
    from = p;
    out = o;
    BmpBlocks16<Big>(from, end, out);
}

// Blocks of 32 units with no surrogate among them, then of sixteen and
// eight: each unit's bytes built in its 32-bit lane, and the bytes kept
// (the first always, the second and third where the unit needs them)
// packed by one compress.
template <bool Big>
__attribute__((target(MIRELO_AVX512_TARGET), always_inline)) inline void BmpBlocks64(const unsigned char*& from,
                                                                                     const unsigned char* end,
                                                                                     char*& out) noexcept {
    const unsigned char* p = from;
    char* o = out;
    const __m512i notAscii = _mm512_set1_epi16(static_cast<short>(0xFF80));
    const __m512i surrogateBits = _mm512_set1_epi16(static_cast<short>(0xF800));
    const __m512i surrogate = _mm512_set1_epi16(static_cast<short>(0xD800));
    const __m512i low6 = _mm512_set1_epi32(0x3F);
    while (end - p >= 64) {
        const __m512i units = Ordered64<Big>(_mm512_loadu_si512(p));
        if (_mm512_test_epi16_mask(units, notAscii) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_cvtepi16_epi8(units));
            o += 32;
            p += 64;
            continue;
        }
        if (_mm512_cmpeq_epi16_mask(_mm512_and_si512(units, surrogateBits), surrogate) != 0) break;
        for (int half = 0; half < 2; ++half) {
            const __m512i u =
                _mm512_cvtepu16_epi32(half == 0 ? _mm512_castsi512_si256(units) : _mm512_extracti64x4_epi64(units, 1));
            const __mmask16 two = _mm512_cmpgt_epu32_mask(u, _mm512_set1_epi32(0x7F));
            const __mmask16 three = _mm512_cmpgt_epu32_mask(u, _mm512_set1_epi32(0x7FF));
            const __m512i last = _mm512_slli_epi32(_mm512_and_si512(u, low6), 8);
            const __m512i w2 =
                _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi32(0x80C0), _mm512_srli_epi32(u, 6)), last);
            const __m512i w3 =
                _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi32(0x8080E0), _mm512_srli_epi32(u, 12)),
                                _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(u, 6), low6), 8),
                                                _mm512_slli_epi32(last, 8)));
            const __m512i words = _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(u, two, w2), three, w3);
            const __m512i kept =
                _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(_mm512_set1_epi32(0xFF), two, _mm512_set1_epi32(0xFFFF)),
                                      three, _mm512_set1_epi32(0xFFFFFF));
            const std::uint64_t bytes = _mm512_movepi8_mask(kept);
            _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(bytes, words));
            o += std::popcount(bytes);
        }
        p += 64;
    }
    from = p;
    out = o;
    BmpBlocks32<Big>(from, end, out);
}

}  // namespace utf16_kernels

#endif
