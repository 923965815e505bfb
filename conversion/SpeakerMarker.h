// What makes a speaker line: the speech marker "の発言:(" in the log's
// encoding, and its search. A message line starts with a space; every other
// line, the empty one included, is a speaker line, and its name is every byte
// before the first marker in it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/Simd.h"
#include "encoding/Encoding.h"

// The speech marker "の発言:(" in code page 932.
inline constexpr std::string_view kSpeechMarker{"\x82\xCC\x94\xAD\x8C\xBE\x3A\x28", 8};
// Where the marker's ':' lies in it. The marker ends in ":(", a pair that real
// text hardly ever holds, while its first byte 0x82 starts every hiragana:
// the searches look for the colon and compare around it.
inline constexpr std::size_t kSpeechMarkerColonAt = 6;
static_assert(kSpeechMarker[kSpeechMarkerColonAt] == ':' && kSpeechMarker[kSpeechMarkerColonAt + 1] == '(' &&
              kSpeechMarkerColonAt + 2 == kSpeechMarker.size());
// The same marker in UTF-8.
inline constexpr std::string_view kSpeechMarkerUtf8{"\xE3\x81\xAE\xE7\x99\xBA\xE8\xA8\x80\x3A\x28", 11};
static_assert(kSpeechMarkerUtf8.ends_with(":(") && kSpeechMarker.ends_with(":("));
constexpr std::string_view SpeechMarker(TEncoding encoding) noexcept {
    return encoding == TEncoding::Utf8 ? kSpeechMarkerUtf8 : kSpeechMarker;
}

// 1-based position of the first `marker` (kSpeechMarker or
// kSpeechMarkerUtf8) in line, 0 when there is none. The marker is matched
// byte by byte, without regard to character boundaries.
std::size_t FindSpeechMarker(std::string_view line, std::string_view marker) noexcept;
inline std::size_t FindSpeechMarker(std::string_view line) noexcept { return FindSpeechMarker(line, kSpeechMarker); }

// The same search in a line of at most 64 bytes that can be read for 64
// bytes from its start, as a speaker line inside a piece nearly always is:
// its colons come from one 64-byte load as a bit mask and the first is
// nearly always the marker's, so the search costs no loop over the line's
// length. The marker is kSpeechMarker or kSpeechMarkerUtf8 (Marker), whose
// size is fixed so that it is compared in place.
template <const std::string_view& Marker>
std::size_t FindSpeechMarkerIn64(const char* line, std::size_t size) noexcept {
#if MIRELO_SSE2
    constexpr std::size_t kSize = Marker.size();
    constexpr std::size_t kColonAt = kSize - 2;
    if (size < kSize) return 0;
    const __m128i colons = _mm_set1_epi8(':');
    const auto bits = [line, &colons](int i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16 * i));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colons))))
               << (16 * i);
    };
    // A marker's colon has the marker's other bytes before it and its '('
    // after it, inside the line.
    std::uint64_t found = bits(0) | bits(1) | bits(2) | bits(3);
    found &= (~std::uint64_t{0} << kColonAt) & (~std::uint64_t{0} >> (64 - (size - 1)));
    for (; found != 0; found &= found - 1) {
        const auto colon = static_cast<std::size_t>(std::countr_zero(found));
        if (std::memcmp(line + colon - kColonAt, Marker.data(), kSize) == 0) return colon - kColonAt + 1;
    }
    return 0;
#else
    return FindSpeechMarker(std::string_view(line, size), Marker);
#endif
}

// A message line starts with a space; every other line, the empty line
// included, is a speaker line.
inline bool IsMessageLine(std::string_view line) noexcept { return !line.empty() && line.front() == ' '; }
