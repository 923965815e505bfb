#include "encoding/Utf8.h"

#include "encoding/VectorKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if MIRELO_VECTOR_KERNELS
#include <immintrin.h>
#endif

#if MIRELO_VECTOR_KERNELS && defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
// GCC 12's own AVX-512 intrinsics pass an operand they leave undefined
// on purpose, which -Wuninitialized and -Wmaybe-uninitialized report where
// they are inlined (a fault of GCC 12's headers that GCC 13 no longer has).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr bool IsContinuation(unsigned b) noexcept { return (b & 0xC0u) == 0x80u; }

// What a lead byte asks of the bytes after it: how many continuation bytes,
// and the range the first of them must lie in (the narrower ranges rule out
// overlong forms, surrogates and code points past U+10FFFF). need 0: the
// byte cannot start a character.
struct TLead {
    unsigned need;
    unsigned char low;
    unsigned char high;
    char32_t bits;
};

constexpr TLead LeadOf(unsigned b) noexcept {
    if (b < 0xC2) return {0, 0, 0, 0};
    if (b < 0xE0) return {1, 0x80, 0xBF, b & 0x1Fu};
    if (b < 0xF0)
        return {2, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF), b & 0x0Fu};
    if (b < 0xF5)
        return {3, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF), b & 0x07u};
    return {0, 0, 0, 0};
}

}  // namespace

#if MIRELO_VECTOR_KERNELS
namespace {

// UTF-8 validation 16, 32 or 64 bytes at a time (the lookup method of Keiser and
// Lemire, "Validating UTF-8 in less than one instruction per byte", 2021):
// three table look-ups classify every pair of adjacent bytes, and where a
// third or fourth byte must be a continuation byte is worked out from the
// bytes two and three places before. A Japanese log is mostly three-byte
// characters, where a byte-at-a-time check costs a mispredicted branch every
// few bytes; this keeps detection a small part of converting a UTF-8 log.
// SSSE3 (16 bytes a step), AVX2 (32) or AVX-512 (64) is chosen at run
// time, so the build stays generic x86-64.
constexpr std::uint8_t kTooShort = 1 << 0;   // a lead byte not followed by a continuation byte
constexpr std::uint8_t kTooLong = 1 << 1;    // a continuation byte after ASCII
constexpr std::uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;   // past U+10FFFF
constexpr std::uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;  // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;  // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;   // a continuation byte after one (fine only where required)
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// The three tables, each indexed by a nibble: the first byte of a pair by
// its high and low nibble, the second by its high one.
struct TLookups {
    __m128i Byte1High;
    __m128i Byte1Low;
    __m128i Byte2High;
};

inline TLookups Lookups() noexcept {
    const __m128i byte1High =
        _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                      static_cast<char>(kTwoConts), static_cast<char>(kTwoConts), static_cast<char>(kTwoConts),
                      static_cast<char>(kTwoConts), kTooShort | kOverlong2, kTooShort,
                      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    const __m128i byte1Low = _mm_setr_epi8(
        static_cast<char>(kCarry | kOverlong3 | kOverlong2 | kOverlong4), static_cast<char>(kCarry | kOverlong2),
        static_cast<char>(kCarry), static_cast<char>(kCarry), static_cast<char>(kCarry | kTooLarge),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000 | kSurrogate),
        static_cast<char>(kCarry | kTooLarge | kTooLarge1000), static_cast<char>(kCarry | kTooLarge | kTooLarge1000));
    const __m128i byte2High =
        _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4),
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge),
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge),
                      static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge), kTooShort,
                      kTooShort, kTooShort, kTooShort);
    return {byte1High, byte1Low, byte2High};
}

__attribute__((target("ssse3"))) inline __m128i Prev(__m128i input, __m128i previous, int n) {
    switch (n) {
    case 1:
        return _mm_alignr_epi8(input, previous, 15);
    case 2:
        return _mm_alignr_epi8(input, previous, 14);
    default:
        return _mm_alignr_epi8(input, previous, 13);
    }
}

__attribute__((target("ssse3"))) inline __m128i HighNibbles(__m128i x) {
    return _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(0x0F));
}

// The lead bytes counted per byte lane, added up before a lane can overflow
// (every 255 blocks) and at the end.
__attribute__((target("ssse3"))) std::uint64_t SumLanes(__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_extract_epi16(sums, 0)) +
           static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
}

// Checks size bytes (a multiple of 16) that start at a character boundary. The last bytes may start a character that goes on
// after them; the caller checks its end. Sets nonAscii when a byte of 0x80 or
// above was seen, and adds to leads the bytes that start a character of two
// to four bytes (0xC0 and above).
__attribute__((target("ssse3"))) bool ValidBlocks(const unsigned char* p, std::size_t size, bool& nonAscii,
                                                  std::uint64_t& leads) {
    const TLookups lookups = Lookups();
    const __m128i byte1High = lookups.Byte1High;
    const __m128i byte1Low = lookups.Byte1Low;
    const __m128i byte2High = lookups.Byte2High;
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    const __m128i thirdByte = _mm_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m128i fourthByte = _mm_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i belowLeads = _mm_set1_epi8(static_cast<char>(0xBF));
    __m128i previous = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();
    __m128i leadCount = _mm_setzero_si128();  // per byte lane
    unsigned counted = 0;                     // blocks in leadCount
    int seen = 0;
    for (std::size_t at = 0; at < size; at += 16) {
        if (++counted == 256) {
            leads += SumLanes(leadCount);
            leadCount = _mm_setzero_si128();
            counted = 1;
        }
        const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const int highBits = _mm_movemask_epi8(input);
        if (highBits != 0 || _mm_movemask_epi8(previous) != 0) {
            seen |= highBits;
            // Signed, 0xC0-0xFF are -64..-1: above 0xBF (-65) and below 0.
            const __m128i lead =
                _mm_and_si128(_mm_cmpgt_epi8(input, belowLeads), _mm_cmplt_epi8(input, _mm_setzero_si128()));
            leadCount = _mm_sub_epi8(leadCount, lead);
            const __m128i prev1 = Prev(input, previous, 1);
            const __m128i special =
                _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(byte1High, HighNibbles(prev1)),
                                            _mm_shuffle_epi8(byte1Low, _mm_and_si128(prev1, lowNibble))),
                              _mm_shuffle_epi8(byte2High, HighNibbles(input)));
            const __m128i must23 = _mm_or_si128(_mm_subs_epu8(Prev(input, previous, 2), thirdByte),
                                                _mm_subs_epu8(Prev(input, previous, 3), fourthByte));
            error = _mm_or_si128(error, _mm_xor_si128(_mm_and_si128(must23, high), special));
        }
        previous = input;
    }
    nonAscii = nonAscii || seen != 0;
    leads += SumLanes(leadCount);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

// The same 32 bytes a step (size a multiple of 32).
template <int N>
__attribute__((target("avx2"))) inline __m256i Prev32(__m256i input, __m256i previous) {
    // The last bytes of the block before, then this block's: alignr works
    // within each half, so the halves it joins are put side by side first.
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i HighNibbles32(__m256i x) {
    return _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) std::uint64_t SumLanes32(__m256i counts) {
    // Four sums of eight lanes, each well below 2^16.
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    const __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::uint64_t>(_mm_extract_epi16(pairs, 0)) +
           static_cast<std::uint64_t>(_mm_extract_epi16(pairs, 4));
}

__attribute__((target("avx2"))) bool ValidBlocks32(const unsigned char* p, std::size_t size, bool& nonAscii,
                                                   std::uint64_t& leads) {
    const TLookups lookups = Lookups();
    const __m256i byte1High = _mm256_broadcastsi128_si256(lookups.Byte1High);
    const __m256i byte1Low = _mm256_broadcastsi128_si256(lookups.Byte1Low);
    const __m256i byte2High = _mm256_broadcastsi128_si256(lookups.Byte2High);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i thirdByte = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m256i fourthByte = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m256i high = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i belowLeads = _mm256_set1_epi8(static_cast<char>(0xBF));
    __m256i previous = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    __m256i leadCount = _mm256_setzero_si256();
    unsigned counted = 0;
    unsigned seen = 0;
    for (std::size_t at = 0; at < size; at += 32) {
        if (++counted == 256) {
            leads += SumLanes32(leadCount);
            leadCount = _mm256_setzero_si256();
            counted = 1;
        }
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
        const auto highBits = static_cast<unsigned>(_mm256_movemask_epi8(input));
        if (highBits != 0 || _mm256_movemask_epi8(previous) != 0) {
            seen |= highBits;
            const __m256i lead = _mm256_and_si256(_mm256_cmpgt_epi8(input, belowLeads),
                                                  _mm256_cmpgt_epi8(_mm256_setzero_si256(), input));
            leadCount = _mm256_sub_epi8(leadCount, lead);
            const __m256i prev1 = Prev32<1>(input, previous);
            const __m256i special =
                _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(byte1High, HighNibbles32(prev1)),
                                                  _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, lowNibble))),
                                 _mm256_shuffle_epi8(byte2High, HighNibbles32(input)));
            const __m256i must23 = _mm256_or_si256(_mm256_subs_epu8(Prev32<2>(input, previous), thirdByte),
                                                   _mm256_subs_epu8(Prev32<3>(input, previous), fourthByte));
            error = _mm256_or_si256(error, _mm256_xor_si256(_mm256_and_si256(must23, high), special));
        }
        previous = input;
    }
    nonAscii = nonAscii || seen != 0;
    leads += SumLanes32(leadCount);
    return _mm256_testz_si256(error, error) != 0;
}

// The same 64 bytes a step (size a multiple of 64).
template <int N>
__attribute__((target(MIRELO_AVX512_TARGET))) inline __m512i Prev64(__m512i input, __m512i previous) {
    // The block before's last quarter and this block's first three, so
    // that alignr, which works within each quarter, joins them.
    const __m512i shifted = _mm512_permutex2var_epi64(previous, _mm512_setr_epi64(6, 7, 8, 9, 10, 11, 12, 13), input);
    return _mm512_alignr_epi8(input, shifted, 16 - N);
}

__attribute__((target(MIRELO_AVX512_TARGET))) inline __m512i HighNibbles64(__m512i x) {
    return _mm512_and_si512(_mm512_srli_epi16(x, 4), _mm512_set1_epi8(0x0F));
}

__attribute__((target(MIRELO_AVX512_TARGET))) bool ValidBlocks64(const unsigned char* p, std::size_t size,
                                                                 bool& nonAscii, std::uint64_t& leads) {
    const TLookups lookups = Lookups();
    const __m512i byte1High = _mm512_broadcast_i32x4(lookups.Byte1High);
    const __m512i byte1Low = _mm512_broadcast_i32x4(lookups.Byte1Low);
    const __m512i byte2High = _mm512_broadcast_i32x4(lookups.Byte2High);
    const __m512i lowNibble = _mm512_set1_epi8(0x0F);
    const __m512i thirdByte = _mm512_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m512i fourthByte = _mm512_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m512i high = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i leadBytes = _mm512_set1_epi8(static_cast<char>(0xC0));
    __m512i previous = _mm512_setzero_si512();
    __m512i error = _mm512_setzero_si512();
    __m512i leadCount = _mm512_setzero_si512();
    unsigned counted = 0;
    std::uint64_t seen = 0;
    for (std::size_t at = 0; at < size; at += 64) {
        if (++counted == 256) {
            leads +=
                static_cast<std::uint64_t>(_mm512_reduce_add_epi64(_mm512_sad_epu8(leadCount, _mm512_setzero_si512())));
            leadCount = _mm512_setzero_si512();
            counted = 1;
        }
        const __m512i input = _mm512_loadu_si512(p + at);
        const std::uint64_t highBits = _mm512_movepi8_mask(input);
        if (highBits != 0 || _mm512_movepi8_mask(previous) != 0) {
            seen |= highBits;
            leadCount = _mm512_mask_add_epi8(leadCount, _mm512_cmpge_epu8_mask(input, leadBytes), leadCount,
                                             _mm512_set1_epi8(1));
            const __m512i prev1 = Prev64<1>(input, previous);
            const __m512i special =
                _mm512_and_si512(_mm512_and_si512(_mm512_shuffle_epi8(byte1High, HighNibbles64(prev1)),
                                                  _mm512_shuffle_epi8(byte1Low, _mm512_and_si512(prev1, lowNibble))),
                                 _mm512_shuffle_epi8(byte2High, HighNibbles64(input)));
            const __m512i must23 = _mm512_or_si512(_mm512_subs_epu8(Prev64<2>(input, previous), thirdByte),
                                                   _mm512_subs_epu8(Prev64<3>(input, previous), fourthByte));
            error = _mm512_or_si512(error, _mm512_xor_si512(_mm512_and_si512(must23, high), special));
        }
        previous = input;
    }
    nonAscii = nonAscii || seen != 0;
    leads += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(_mm512_sad_epu8(leadCount, _mm512_setzero_si512())));
    return _mm512_test_epi8_mask(error, error) == 0;
}

}  // namespace
#endif

TUtf8Unit DecodeUtf8Unit(std::string_view text, std::size_t at) noexcept {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {b, 1, true};
    const TLead lead = LeadOf(b);
    const TUtf8Unit invalid{0xF0000u + b, 1, false};
    if (lead.need == 0 || text.size() - at <= lead.need) return invalid;
    char32_t c = lead.bits;
    for (unsigned i = 1; i <= lead.need; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        const unsigned char low = i == 1 ? lead.low : 0x80;
        const unsigned char high = i == 1 ? lead.high : 0xBF;
        if (next < low || next > high) return invalid;
        c = c << 6 | (next & 0x3Fu);
    }
    return {c, lead.need + 1, true};
}

TUtf8Unit DecodeUtf8UnitBefore(std::string_view text, std::size_t end) noexcept {
    // A valid character ending at `end` starts at the nearest byte before it
    // that is not a continuation byte, at most four bytes back.
    for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
        const std::size_t start = end - back;
        if (IsContinuation(static_cast<unsigned char>(text[start]))) continue;
        const TUtf8Unit unit = DecodeUtf8Unit(text, start);
        if (unit.Valid && start + unit.Size == end) return unit;
        break;
    }
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) return {b, 1, true};
    return {0xF0000u + b, 1, false};
}

bool IsIncompleteUtf8(std::string_view bytes) noexcept {
    if (bytes.empty()) return false;
    const TLead lead = LeadOf(static_cast<unsigned char>(bytes[0]));
    if (lead.need == 0 || bytes.size() > lead.need) return false;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < (i == 1 ? lead.low : 0x80) || next > (i == 1 ? lead.high : 0xBF)) return false;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char s[2] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(s, 2);
    } else if (c < 0x10000) {
        const char s[3] = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
        out.append(s, 3);
    } else {
        const char s[4] = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                           static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(s, 4);
    }
}

void TUtf8Validator::TakeByte(unsigned b) noexcept {
    if (need_ > 0) {
        if (b >= low_ && b <= high_) {
            ++taken_;
            low_ = 0x80;
            high_ = 0xBF;
            if (--need_ == 0) ++characters_;
            return;
        }
        // The character is broken: its bytes so far count one by one as not
        // UTF-8, and this byte is read afresh, as DecodeUtf8Unit goes on at the
        // next byte.
        invalid_ += taken_;
        need_ = 0;
    }
    if (b < 0x80) return;
    nonAscii_ = true;
    const TLead lead = LeadOf(b);
    if (lead.need == 0) {
        ++invalid_;
        return;
    }
    need_ = lead.need;
    taken_ = 1;
    low_ = lead.low;
    high_ = lead.high;
}

void TUtf8Validator::TakeBytes(const unsigned char* p, const unsigned char* const end) noexcept {
    while (p < end) {
        if (need_ == 0) {
            // Most of a log is ASCII: skip it eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, sizeof word);
                if (word & 0x8080808080808080u) break;
                p += 8;
            }
            if (p == end) break;
        }
        TakeByte(*p++);
    }
}

void TUtf8Validator::Take(std::string_view piece) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = p + piece.size();
#if MIRELO_VECTOR_KERNELS
    // Runs of blocks of up to 64 KiB: one that holds a byte that is not UTF-8
    // is read again a byte at a time, to count, and the next goes on in
    // blocks. (A code page 932 log is settled by then: detection stops
    // after a few such bytes.)
    constexpr std::size_t kBlocks = std::size_t{64} << 10;
    const TVectorKernels kernels = VectorKernels();
    const std::size_t step = kernels == TVectorKernels::Avx512 ? 64 : kernels == TVectorKernels::Avx2 ? 32 : 16;
    while (end - p >= 64 && kernels != TVectorKernels::Base) {
        if (need_ != 0) {
            // Finish the character a block ended inside first.
            TakeByte(*p++);
            continue;
        }
        const std::size_t size = std::min(static_cast<std::size_t>(end - p) & ~(step - 1), kBlocks);
        std::uint64_t leads = 0;
        const bool valid = kernels == TVectorKernels::Avx512 ? ValidBlocks64(p, size, nonAscii_, leads)
                           : kernels == TVectorKernels::Avx2 ? ValidBlocks32(p, size, nonAscii_, leads)
                                                             : ValidBlocks(p, size, nonAscii_, leads);
        if (!valid) {
            TakeBytes(p, p + size);
            p += size;
            continue;
        }
        characters_ += leads;
        p += size;
        // The blocks may end inside a character: go on with it byte by byte.
        // Its lead is among the last four bytes (more continuation bytes in a
        // row would not have been valid).
        for (std::size_t back = 1; back <= 4; ++back) {
            const unsigned b = p[-static_cast<std::ptrdiff_t>(back)];
            if (IsContinuation(b)) continue;
            const TLead lead = LeadOf(b);
            // A byte that cannot start a character is found by the blocks
            // only with the byte after it; as the very last byte it is found
            // here.
            if (b >= 0x80 && lead.need == 0) {
                --characters_;  // counted as a lead
                ++invalid_;
            }
            if (lead.need >= back) {
                --characters_;  // counted as a lead, not complete yet
                need_ = lead.need - static_cast<unsigned>(back - 1);
                taken_ = static_cast<unsigned>(back);
                low_ = back == 1 ? lead.low : 0x80;
                high_ = back == 1 ? lead.high : 0xBF;
            }
            break;
        }
    }
#endif
    TakeBytes(p, end);
}
