#include "encoding/Utf16Bytes.h"

#include "encoding/ByteBlocks.h"
#include "encoding/Utf16Kernels.h"
#include "encoding/Utf8.h"
#include "encoding/VectorKernels.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if MIRELO_VECTOR_KERNELS && defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
// GCC 12's own AVX-512 intrinsics pass an operand they leave undefined
// on purpose, which -Wuninitialized and -Wmaybe-uninitialized report where
// they are inlined (a fault of GCC 12's headers that GCC 13 no longer has).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr bool IsHigh(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLow(char32_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// The three bytes of a surrogate as UTF-8 would write it.
void AppendSurrogate(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

// How many bytes a sequence with this first byte takes, surrogates' three
// included; 1 for a byte that starts none.
std::size_t SequenceSize(unsigned char b) noexcept {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

}  // namespace

void TUtf16ToUtf8::Unit(char16_t unit, std::string& out) {
    // Zero can mean "none waiting" because a high surrogate is at least 0xD800.
    if (high_ != 0) {
        if (IsLow(unit)) {
            // D83D then DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u));
            high_ = 0;
            return;
        }
        // The waiting surrogate goes out before this unit to keep the order; the unit is then
        // judged afresh, as it may be a high surrogate itself.
        AppendSurrogate(out, high_);
        high_ = 0;
    }
    if (IsHigh(unit))
        high_ = unit;
    else if (IsLow(unit))
        AppendSurrogate(out, unit);
    else
        AppendUtf8(out, unit);
}

namespace {

// The transcoders write a stretch of their input at a time into a buffer on
// the stack, then append it to the output, whose room is reserved once for
// the whole call: std::string cannot grow without writing zeros over what
// is about to be overwritten (resize_and_overwrite is C++23), and a small
// buffer stays in the first-level cache, so its copy costs less than a
// zero-fill of the whole room would.
constexpr std::size_t kUnitsPerStretch = 4096;
// A unit gives at most three bytes, and a high surrogate left waiting three
// more; a block writes up to 48 bytes past the last it keeps.
constexpr std::size_t kUtf8Room = 3 * kUnitsPerStretch + 3 + 64;

template <bool Big>
char16_t UnitAt(const unsigned char* p) noexcept {
    return static_cast<char16_t>(Big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

// The ASCII units that start [p, end), written as their bytes to o; p and
// o are moved past them. Inlined, as the other helpers of the loops are,
// so that each loop compiled for AVX runs it in AVX's encoding: a call to
// SSE code with the wide registers' upper halves in use made that code
// and the SSE code after the loop twice as slow.
template <bool Big>
[[gnu::always_inline]] inline void AsciiUnitsToUtf8(const unsigned char*& p, const unsigned char* end,
                                                    char*& o) noexcept {
#if MIRELO_ENCODING_SSE2
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (end - p >= 16) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (Big) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
        // Two bits a unit, set where the unit is ASCII; the eight bytes are
        // written whatever they are, and only the ASCII ones kept.
        const auto ascii = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128())));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
        if (ascii != 0xFFFF) {
            const auto kept = static_cast<std::size_t>(std::countr_one(ascii)) / 2;
            o += kept;
            p += 2 * kept;
            return;
        }
        o += 8;
        p += 16;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        // Four ASCII units at once: the low byte of each is the character,
        // every other bit is zero.
        const std::uint64_t notAscii = Big ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
        constexpr std::size_t low = Big ? 1 : 0;
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & notAscii) != 0) break;
            o[0] = static_cast<char>(p[low]);
            o[1] = static_cast<char>(p[low + 2]);
            o[2] = static_cast<char>(p[low + 4]);
            o[3] = static_cast<char>(p[low + 6]);
            o += 4;
            p += 8;
        }
    }
#endif
    while (p < end) {
        const char16_t unit = UnitAt<Big>(p);
        if (unit >= 0x80) return;
        *o++ = static_cast<char>(unit);
        p += 2;
    }
}

#if MIRELO_ENCODING_SSE2
// Four units of the Basic Multilingual Plane that are not surrogates (in the
// low halves of the 32-bit lanes of u), each as its one to three bytes of
// UTF-8 in the low bytes of its lane, first byte lowest; and, in lanes of
// size, how many bytes each takes. No branch: mixed text changes from one to
// three bytes and back too often for a branch to guess.
inline __m128i BmpUtf8Words(__m128i u, __m128i& size) noexcept {
    __m128i two, three;
    const __m128i words = utf16_kernels::BmpUtf8Lanes(u, two, three);
    size = _mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(1), two), three);
    return words;
}

// Blocks of eight units with no surrogate among them, from p on; p and o are
// moved past them.
template <bool Big>
void BmpBlocksToUtf8(const unsigned char*& from, const unsigned char* end, char*& out) noexcept {
    // In locals, so that they stay in registers.
    const unsigned char* p = from;
    char* o = out;
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    while (end - p >= 16) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (Big) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128())) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
            o += 8;
            p += 16;
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, surrogateBits), surrogate)) != 0) break;
        alignas(16) std::uint32_t word[8];
        alignas(16) std::uint32_t size[8];
        __m128i firstSize, secondSize;
        _mm_store_si128(reinterpret_cast<__m128i*>(word),
                        BmpUtf8Words(_mm_unpacklo_epi16(units, _mm_setzero_si128()), firstSize));
        _mm_store_si128(reinterpret_cast<__m128i*>(word + 4),
                        BmpUtf8Words(_mm_unpackhi_epi16(units, _mm_setzero_si128()), secondSize));
        _mm_store_si128(reinterpret_cast<__m128i*>(size), firstSize);
        _mm_store_si128(reinterpret_cast<__m128i*>(size + 4), secondSize);
        // Four bytes written for each; the ones past its character are
        // overwritten by the next (SSE2 is x86: the first byte is the lowest).
        for (int i = 0; i < 8; ++i) {
            std::memcpy(o, &word[i], 4);
            o += size[i];
        }
        p += 16;
    }
    from = p;
    out = o;
}
#endif

#if MIRELO_ENCODING_SSE2
template <bool Big>
inline bool WindowToUtf16(const unsigned char* in, std::size_t& at, char*& o) noexcept;
#endif

// The build's own block paths, for the loops below; Utf16Kernels.h has
// the faster ones, in the same shape.
struct TBaseKernels {
    template <bool Big>
    static bool Utf8Window([[maybe_unused]] const unsigned char* in, [[maybe_unused]] std::size_t size,
                           [[maybe_unused]] std::size_t& at, [[maybe_unused]] char*& o) noexcept {
#if MIRELO_ENCODING_SSE2
        return size - at >= 16 && WindowToUtf16<Big>(in, at, o);
#else
        return false;
#endif
    }
    template <bool Big>
    static void BmpBlocks([[maybe_unused]] const unsigned char*& p, [[maybe_unused]] const unsigned char* end,
                          [[maybe_unused]] char*& o) noexcept {
#if MIRELO_ENCODING_SSE2
        BmpBlocksToUtf8<Big>(p, end, o);
#endif
    }
};

#if MIRELO_VECTOR_KERNELS
struct TSsse3Kernels {
    template <bool Big>
    __attribute__((target("ssse3"))) static bool Utf8Window(const unsigned char* in, std::size_t size, std::size_t& at,
                                                            char*& o) noexcept {
        return size - at >= 18 && utf16_kernels::Utf8Window16<Big>(in, at, o);
    }
    template <bool Big>
    __attribute__((target("ssse3"))) static void BmpBlocks(const unsigned char*& p, const unsigned char* end,
                                                           char*& o) noexcept {
        utf16_kernels::BmpBlocks16<Big>(p, end, o);
    }
};

struct TAvx2Kernels {
    // Where 32 bytes do not make a window (a character of four bytes, a
    // byte that is not UTF-8, the end near), their first sixteen may.
    template <bool Big>
    __attribute__((target("avx2"))) static bool Utf8Window(const unsigned char* in, std::size_t size, std::size_t& at,
                                                           char*& o) noexcept {
        if (size - at >= 34 && utf16_kernels::Utf8Window32<Big>(in, at, o)) return true;
        return size - at >= 18 && utf16_kernels::Utf8Window16<Big>(in, at, o);
    }
    template <bool Big>
    __attribute__((target("avx2"))) static void BmpBlocks(const unsigned char*& p, const unsigned char* end,
                                                          char*& o) noexcept {
        utf16_kernels::BmpBlocks32<Big>(p, end, o);
    }
};

struct TAvx512Kernels {
    template <bool Big>
    __attribute__((target(MIRELO_AVX512_TARGET))) static bool Utf8Window(const unsigned char* in, std::size_t size,
                                                                         std::size_t& at, char*& o) noexcept {
        // As for AVX2: where 64 bytes do not make a window, 32 or 16 may.
        if (size - at >= 66 && utf16_kernels::Utf8Window64<Big>(in, at, o)) return true;
        if (size - at >= 34 && utf16_kernels::Utf8Window32<Big>(in, at, o)) return true;
        return size - at >= 18 && utf16_kernels::Utf8Window16<Big>(in, at, o);
    }
    template <bool Big>
    __attribute__((target(MIRELO_AVX512_TARGET))) static void BmpBlocks(const unsigned char*& p,
                                                                        const unsigned char* end, char*& o) noexcept {
        utf16_kernels::BmpBlocks64<Big>(p, end, o);
    }
};
#endif

// The units of [p, end) (whole units) as UTF-8 into o, which has room for
// three bytes a unit and three more; high: a high surrogate waiting for its
// low one, from before and for after. Returns the end of what was written.
// Inlined into one function per set of kernels, compiled for its
// instructions.
template <bool Big, class Kernels>
[[gnu::always_inline]] inline char* Utf16ToUtf8(const unsigned char* p, const unsigned char* const end, char* o,
                                                char16_t& highOut) noexcept {
    char16_t high = highOut;  // in a register, as p and o are
    const auto put3 = [&o](char16_t unit) {
        o[0] = static_cast<char>(0xE0 | (unit >> 12));
        o[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        o[2] = static_cast<char>(0x80 | (unit & 0x3F));
        o += 3;
    };
    while (p < end) {
#if MIRELO_ENCODING_SSE2
        if (high == 0) {
            Kernels::template BmpBlocks<Big>(p, end, o);
            if (p == end) break;
        }
#endif
        const char16_t unit = UnitAt<Big>(p);
        p += 2;
        if (high != 0) {
            if (IsLow(unit)) {
                const char32_t c = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00u);
                o[0] = static_cast<char>(0xF0 | (c >> 18));
                o[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                o[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                o[3] = static_cast<char>(0x80 | (c & 0x3F));
                o += 4;
                high = 0;
                continue;
            }
            put3(high);  // alone, as its three bytes
            high = 0;
        }
        if (unit < 0x80) {
            *o++ = static_cast<char>(unit);
            AsciiUnitsToUtf8<Big>(p, end, o);
        } else if (unit < 0x800) {
            o[0] = static_cast<char>(0xC0 | (unit >> 6));
            o[1] = static_cast<char>(0x80 | (unit & 0x3F));
            o += 2;
        } else if (IsHigh(unit)) {
            high = unit;
        } else {
            put3(unit);  // a lone low surrogate too, as UTF-8 would write it
        }
    }
    highOut = high;
    return o;
}

template <bool Big>
char* Utf16ToUtf8Base(const unsigned char* p, const unsigned char* end, char* o, char16_t& high) noexcept {
    return Utf16ToUtf8<Big, TBaseKernels>(p, end, o, high);
}

#if MIRELO_VECTOR_KERNELS
template <bool Big>
__attribute__((target("ssse3"))) char* Utf16ToUtf8Ssse3(const unsigned char* p, const unsigned char* end, char* o,
                                                        char16_t& high) noexcept {
    return Utf16ToUtf8<Big, TSsse3Kernels>(p, end, o, high);
}

template <bool Big>
__attribute__((target("avx2"))) char* Utf16ToUtf8Avx2(const unsigned char* p, const unsigned char* end, char* o,
                                                      char16_t& high) noexcept {
    return Utf16ToUtf8<Big, TAvx2Kernels>(p, end, o, high);
}

template <bool Big>
__attribute__((target(MIRELO_AVX512_TARGET))) char* Utf16ToUtf8Avx512(const unsigned char* p, const unsigned char* end,
                                                                      char* o, char16_t& high) noexcept {
    return Utf16ToUtf8<Big, TAvx512Kernels>(p, end, o, high);
}
#endif

template <bool Big>
char* Utf16ToUtf8With(TVectorKernels kernels, const unsigned char* p, const unsigned char* end, char* o,
                      char16_t& high) noexcept {
#if MIRELO_VECTOR_KERNELS
    if (kernels == TVectorKernels::Avx512) return Utf16ToUtf8Avx512<Big>(p, end, o, high);
    if (kernels == TVectorKernels::Avx2) return Utf16ToUtf8Avx2<Big>(p, end, o, high);
    if (kernels == TVectorKernels::Ssse3) return Utf16ToUtf8Ssse3<Big>(p, end, o, high);
#else
    (void)kernels;
#endif
    return Utf16ToUtf8Base<Big>(p, end, o, high);
}

}  // namespace

void TUtf16ToUtf8::Take(std::string_view bytes, std::string& out) {
    std::size_t at = 0;
    if (hasOdd_ && !bytes.empty()) {
        const auto next = static_cast<unsigned char>(bytes[0]);
        Unit(static_cast<char16_t>(big_ ? (odd_ << 8 | next) : (next << 8 | odd_)), out);
        hasOdd_ = false;
        at = 1;
    }
    const std::size_t units = (bytes.size() - at) / 2;
    out.reserve(out.size() + 3 * units + 3);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    const unsigned char* const end = p + 2 * units;
    char room[kUtf8Room];
    const TVectorKernels kernels = VectorKernels();
    while (p < end) {
        const unsigned char* const stretchEnd =
            p + 2 * std::min(kUnitsPerStretch, static_cast<std::size_t>(end - p) / 2);
        char* const written = big_ ? Utf16ToUtf8With<true>(kernels, p, stretchEnd, room, high_)
                                   : Utf16ToUtf8With<false>(kernels, p, stretchEnd, room, high_);
        out.append(room, static_cast<std::size_t>(written - room));
        p = stretchEnd;
    }
    at += 2 * units;
    if (at < bytes.size()) {
        odd_ = static_cast<unsigned char>(bytes[at]);
        hasOdd_ = true;
    }
}

void TUtf16ToUtf8::Finish(std::string& out) {
    // The surrogate came before the odd byte, so it is written first.
    if (high_ != 0) AppendSurrogate(out, high_);
    high_ = 0;
    if (hasOdd_) AppendUtf8(out, U'\uFFFD');
    hasOdd_ = false;
}

namespace {

// UTF-8 bytes a stretch; a stretch may run past its end by the character or
// the block that starts before it (64 bytes at most), and no byte gives
// more than two bytes of UTF-16. A block writes up to 128 bytes past the
// last it keeps.
constexpr std::size_t kBytesPerStretch = 8192;
constexpr std::size_t kUtf16Room = 2 * (kBytesPerStretch + 64) + 128;

template <bool Big>
void PutUnit(char*& o, char16_t unit) noexcept {
    const auto hi = static_cast<char>(unit >> 8);
    const auto lo = static_cast<char>(unit & 0xFF);
    o[0] = Big ? hi : lo;
    o[1] = Big ? lo : hi;
    o += 2;
}

constexpr bool IsContinuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// The ASCII bytes that start in+at (at most to `until`, give or take a
// block), written as units to o; at and o are moved past them.
template <bool Big>
[[gnu::always_inline]] inline void AsciiBytesToUtf16(const unsigned char* in, std::size_t size, std::size_t until,
                                                     std::size_t& at, char*& o) noexcept {
#if MIRELO_ENCODING_SSE2
    while (size - at >= 16 && at < until) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i zero = _mm_setzero_si128();
        // All sixteen widened and written, and only the ASCII ones kept.
        const __m128i first = Big ? _mm_unpacklo_epi8(zero, bytes) : _mm_unpacklo_epi8(bytes, zero);
        const __m128i second = Big ? _mm_unpackhi_epi8(zero, bytes) : _mm_unpackhi_epi8(bytes, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), second);
        if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes))) {
            const auto kept = static_cast<std::size_t>(std::countr_zero(high));
            at += kept;
            o += 2 * kept;
            return;
        }
        at += 16;
        o += 32;
    }
#else
    while (size - at >= 8 && at < until && encoding_detail::HighBits(in + at) == 0) {
        for (std::size_t i = 0; i < 8; ++i) PutUnit<Big>(o, in[at + i]);
        at += 8;
    }
#endif
    while (at < size && at < until && in[at] < 0x80) PutUnit<Big>(o, in[at++]);
}

#if MIRELO_ENCODING_SSE2
// The sixteen bytes at in+at, which start a character, when they are ASCII
// and valid characters of two and three bytes: the characters that start in
// their first fourteen bytes (the last of which ends within the sixteen)
// made into units at once, each without a branch on its size, since mixed
// text changes size too often for a branch to guess. at and o are moved past
// them; false, with nothing done, for anything else, which the general path
// takes.
template <bool Big>
[[gnu::always_inline]] inline bool WindowToUtf16(const unsigned char* in, std::size_t& at, char*& o) noexcept {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    const __m128i zero = _mm_setzero_si128();
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    // A run of ASCII, long enough to be worth it, is taken by itself as the
    // sixteen bytes widened (only its own kept): mostly-ASCII text comes to
    // the characters that are not as quickly as it would one block at a time.
    if (high == 0 || (high & 0xFF) == 0) {
        const std::size_t kept = high == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         Big ? _mm_unpacklo_epi8(zero, block) : _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16),
                         Big ? _mm_unpackhi_epi8(zero, block) : _mm_unpackhi_epi8(block, zero));
        at += kept;
        o += 2 * kept;
        return true;
    }
    // SSE2 compares signed bytes: with the top bit flipped, ASCII is below
    // 0, continuations 00..3F, C0..DF 40..5F, E0..EF 60..6F, F0..FF 70..7F.
    const __m128i x = _mm_xor_si128(block, _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i cont = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-1)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x40)));
    const __m128i lead2 = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x41)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x60)));
    const __m128i lead3 = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x5F)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x70)));
    // C0, C1 and F0..FF, which this does not take.
    const __m128i other = _mm_andnot_si128(_mm_or_si128(lead2, lead3), _mm_cmpgt_epi8(x, _mm_set1_epi8(0x3F)));
    // Where continuations must be: one after each lead, two after E0..EF.
    const __m128i expected = _mm_or_si128(_mm_slli_si128(_mm_or_si128(lead2, lead3), 1), _mm_slli_si128(lead3, 2));
    // E0 has no shortest forms below A0.
    const __m128i overlong =
        _mm_and_si128(_mm_slli_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xE0))), 1),
                      _mm_cmplt_epi8(x, _mm_set1_epi8(0x20)));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_xor_si128(cont, expected), other), overlong)) != 0)
        return false;
    // The unit each byte would start, from it and the two after it; ED
    // A0..BF, a surrogate kept as its three bytes, gives it back by the same
    // sum.
    const __m128i next = _mm_srli_si128(block, 1);
    const __m128i afterNext = _mm_srli_si128(block, 2);
    alignas(16) std::uint16_t unit[16];
    for (int half = 0; half < 2; ++half) {
        const __m128i b0 = half == 0 ? _mm_unpacklo_epi8(block, zero) : _mm_unpackhi_epi8(block, zero);
        const __m128i b1 = half == 0 ? _mm_unpacklo_epi8(next, zero) : _mm_unpackhi_epi8(next, zero);
        const __m128i b2 = half == 0 ? _mm_unpacklo_epi8(afterNext, zero) : _mm_unpackhi_epi8(afterNext, zero);
        const __m128i low6 = _mm_set1_epi16(0x3F);
        const __m128i middle = _mm_slli_epi16(_mm_and_si128(b1, low6), 6);
        const __m128i u2 =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6), _mm_and_si128(b1, low6));
        const __m128i u3 = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), middle), _mm_and_si128(b2, low6));
        const __m128i ascii = _mm_cmplt_epi16(b0, _mm_set1_epi16(0x80));
        const __m128i three = _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xDF));
        __m128i u =
            _mm_or_si128(_mm_and_si128(ascii, b0),
                         _mm_or_si128(_mm_andnot_si128(_mm_or_si128(ascii, three), u2), _mm_and_si128(three, u3)));
        if constexpr (Big) u = _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8));
        _mm_store_si128(reinterpret_cast<__m128i*>(unit + 8 * half), u);
    }
    const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(cont));
    const unsigned starts = ~continuations;
    // Each unit written, and kept where a character starts.
    for (unsigned i = 0; i < 14; ++i) {
        std::memcpy(o, &unit[i], 2);
        o += 2 * ((starts >> i) & 1);
    }
    // Past the characters that start in the first fourteen bytes: the last
    // two bytes are theirs when they are continuations.
    const unsigned tail = continuations >> 14;
    at += 14 + (tail & 1) + (tail & 1 & (tail >> 1));
    return true;
}
#endif

// The UTF-8 bytes from in+at on, as far as stretchEnd or just past it, as
// units to o; at and o are moved past what was done, and replaced counts the
// bytes that became U+FFFD. False where the bytes at in+at could start a
// character cut off at the end of the `size` bytes, which waits for more
// unless this is the last call. Inlined into one function per set of
// kernels, compiled for its instructions.
template <bool Big, class Kernels>
[[gnu::always_inline]] inline bool Utf8ToUtf16(const unsigned char* in, std::size_t size, std::size_t stretchEnd,
                                               bool last, std::size_t& atOut, char*& oOut,
                                               std::size_t& replacedOut) noexcept {
    const std::string_view bytes(reinterpret_cast<const char*>(in), size);
    // In locals, so that they stay in registers: the units are written
    // through char pointers, which may alias anything.
    std::size_t at = atOut;
    char* o = oOut;
    std::size_t replaced = replacedOut;
    bool whole = true;
    while (at < stretchEnd) {
        if (Kernels::template Utf8Window<Big>(in, size, at, o)) continue;
        const unsigned char b = in[at];
        if (b < 0x80) {
            AsciiBytesToUtf16<Big>(in, size, stretchEnd, at, o);
            continue;
        }
        // Whole characters without the general decoder: two bytes; three
        // (E0 has no shortest forms below A0; ED A0..BF is a surrogate kept
        // as its three bytes, which gives back that surrogate by the same
        // sum); four, as a surrogate pair.
        const std::size_t left = size - at;
        if (b >= 0xC2 && b <= 0xDF && left >= 2 && IsContinuation(in[at + 1])) {
            PutUnit<Big>(o, static_cast<char16_t>((b & 0x1F) << 6 | (in[at + 1] & 0x3F)));
            at += 2;
            continue;
        }
        if (b >= 0xE0 && b <= 0xEF && left >= 3 && IsContinuation(in[at + 1]) && IsContinuation(in[at + 2]) &&
            (b != 0xE0 || in[at + 1] >= 0xA0)) {
            PutUnit<Big>(o, static_cast<char16_t>((b & 0x0F) << 12 | (in[at + 1] & 0x3F) << 6 | (in[at + 2] & 0x3F)));
            at += 3;
            continue;
        }
        if (b >= 0xF0 && b <= 0xF4 && left >= 4 && IsContinuation(in[at + 1]) && IsContinuation(in[at + 2]) &&
            IsContinuation(in[at + 3]) && (b != 0xF0 || in[at + 1] >= 0x90) && (b != 0xF4 || in[at + 1] <= 0x8F)) {
            const char32_t c = (static_cast<char32_t>(b & 0x07) << 18 | static_cast<char32_t>(in[at + 1] & 0x3F) << 12 |
                                static_cast<char32_t>(in[at + 2] & 0x3F) << 6 | (in[at + 3] & 0x3Fu)) -
                               0x10000;
            PutUnit<Big>(o, static_cast<char16_t>(0xD800 + (c >> 10)));
            PutUnit<Big>(o, static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            at += 4;
            continue;
        }
        if (!last && left < SequenceSize(b)) {
            whole = false;
            break;
        }
        const TUtf8Unit unit = DecodeUtf8Unit(bytes, at);
        if (!unit.Valid) {
            PutUnit<Big>(o, u'\uFFFD');
            ++replaced;
        } else if (unit.Char >= 0x10000) {
            PutUnit<Big>(o, static_cast<char16_t>(0xD800 + ((unit.Char - 0x10000) >> 10)));
            PutUnit<Big>(o, static_cast<char16_t>(0xDC00 + ((unit.Char - 0x10000) & 0x3FF)));
        } else {
            PutUnit<Big>(o, static_cast<char16_t>(unit.Char));
        }
        at += unit.Size;
    }
    atOut = at;
    oOut = o;
    replacedOut = replaced;
    return whole;
}

template <bool Big>
bool Utf8ToUtf16Base(const unsigned char* in, std::size_t size, std::size_t stretchEnd, bool last, std::size_t& at,
                     char*& o, std::size_t& replaced) noexcept {
    return Utf8ToUtf16<Big, TBaseKernels>(in, size, stretchEnd, last, at, o, replaced);
}

#if MIRELO_VECTOR_KERNELS
template <bool Big>
__attribute__((target("ssse3"))) bool Utf8ToUtf16Ssse3(const unsigned char* in, std::size_t size,
                                                       std::size_t stretchEnd, bool last, std::size_t& at, char*& o,
                                                       std::size_t& replaced) noexcept {
    return Utf8ToUtf16<Big, TSsse3Kernels>(in, size, stretchEnd, last, at, o, replaced);
}

template <bool Big>
__attribute__((target("avx2"))) bool Utf8ToUtf16Avx2(const unsigned char* in, std::size_t size, std::size_t stretchEnd,
                                                     bool last, std::size_t& at, char*& o,
                                                     std::size_t& replaced) noexcept {
    return Utf8ToUtf16<Big, TAvx2Kernels>(in, size, stretchEnd, last, at, o, replaced);
}

template <bool Big>
__attribute__((target(MIRELO_AVX512_TARGET))) bool Utf8ToUtf16Avx512(const unsigned char* in, std::size_t size,
                                                                     std::size_t stretchEnd, bool last, std::size_t& at,
                                                                     char*& o, std::size_t& replaced) noexcept {
    return Utf8ToUtf16<Big, TAvx512Kernels>(in, size, stretchEnd, last, at, o, replaced);
}
#endif

template <bool Big>
bool Utf8ToUtf16With(TVectorKernels kernels, const unsigned char* in, std::size_t size, std::size_t stretchEnd,
                     bool last, std::size_t& at, char*& o, std::size_t& replaced) noexcept {
#if MIRELO_VECTOR_KERNELS
    if (kernels == TVectorKernels::Avx512) return Utf8ToUtf16Avx512<Big>(in, size, stretchEnd, last, at, o, replaced);
    if (kernels == TVectorKernels::Avx2) return Utf8ToUtf16Avx2<Big>(in, size, stretchEnd, last, at, o, replaced);
    if (kernels == TVectorKernels::Ssse3) return Utf8ToUtf16Ssse3<Big>(in, size, stretchEnd, last, at, o, replaced);
#else
    (void)kernels;
#endif
    return Utf8ToUtf16Base<Big>(in, size, stretchEnd, last, at, o, replaced);
}

}  // namespace

template <bool Big>
std::size_t TUtf8ToUtf16::Convert(std::string_view bytes, std::string& out, bool last, std::size_t stop) {
    // No byte gives more than two bytes of UTF-16: the room is reserved once.
    out.reserve(out.size() + 2 * bytes.size());
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    const std::size_t until = std::min(size, stop);
    char room[kUtf16Room];
    const TVectorKernels kernels = VectorKernels();
    std::size_t at = 0;
    bool holds = false;
    while (at < until && !holds) {
        const std::size_t stretchEnd = std::min(until, at + kBytesPerStretch);
        char* o = room;
        if (!Utf8ToUtf16With<Big>(kernels, in, size, stretchEnd, last, at, o, replaced_)) {
            held_.assign(bytes.substr(at));
            holds = true;
        }
        out.append(room, static_cast<std::size_t>(o - room));
    }
    return at;
}

std::size_t TUtf8ToUtf16::Convert(std::string_view bytes, std::string& out, bool last, std::size_t stop) {
    return big_ ? Convert<true>(bytes, out, last, stop) : Convert<false>(bytes, out, last, stop);
}

void TUtf8ToUtf16::Take(std::string_view bytes, std::string& out) {
    if (held_.empty()) {
        Convert(bytes, out, false);
        return;
    }
    // A character cut off before: the bytes waiting, joined with the first
    // few of these, are read until the reading has passed them (at most three
    // characters, of at most four bytes each, start among the three waiting),
    // and the rest is read where it lies.
    std::string joint = std::move(held_);
    held_.clear();
    const std::size_t waiting = joint.size();
    joint.append(bytes.substr(0, 4));
    const std::size_t stopped = Convert(joint, out, false, waiting);
    if (!held_.empty()) return;  // all of these bytes wait with the others
    Convert(bytes.substr(stopped - waiting), out, false);
}

void TUtf8ToUtf16::Finish(std::string& out) {
    const std::string rest = std::move(held_);
    held_.clear();
    // With last set nothing is held back: a leftover E3 81 becomes two U+FFFD, both counted.
    Convert(rest, out, true);
}
