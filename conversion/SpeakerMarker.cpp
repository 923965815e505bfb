#include "conversion/SpeakerMarker.h"

#include <bit>
#include <cstring>

#include "conversion/Simd.h"

namespace {

// The search for a marker of N bytes; N is fixed so that the comparison is
// made in place rather than by a call.
template <std::size_t N>
std::size_t FindMarker(std::string_view line, const char* marker) noexcept {
    // ':' is rare before the marker in real names, while the marker's first
    // byte starts every hiragana: look for ':' and compare around it.
    constexpr std::size_t colonAt = N - 2;
    const char* const begin = line.data();
    const std::size_t size = line.size();
    if (size < N) return 0;
    const std::size_t lastColon = size - 2;
    const auto markerWithColonAt = [begin, marker](std::size_t at) {
        return std::memcmp(begin + at - colonAt, marker, N) == 0;
    };
    std::size_t from = colonAt;
#if MIRELO_SSE2
    // 16 candidates at a time, inline: a speaker line is a few dozen bytes,
    // where a call to memchr costs more than the search. Every load lies
    // within the line; the last one overlaps the one before.
    constexpr std::size_t kStep = 16;
    const __m128i colons = _mm_set1_epi8(':');
    const auto colonBits = [begin, &colons](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colons)));
    };
    for (; from + kStep <= lastColon + 1; from += kStep) {
        for (unsigned bits = colonBits(from); bits != 0; bits &= bits - 1) {
            const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(bits));
            if (markerWithColonAt(at)) return at - colonAt + 1;
        }
    }
    if (from <= lastColon && lastColon + 1 >= kStep) {
        const std::size_t start = lastColon + 1 - kStep;
        for (unsigned bits = colonBits(start) & (~0u << (from - start)); bits != 0; bits &= bits - 1) {
            const std::size_t at = start + static_cast<std::size_t>(std::countr_zero(bits));
            if (markerWithColonAt(at)) return at - colonAt + 1;
        }
        return 0;
    }
#endif
    for (; from <= lastColon; ++from)
        if (begin[from] == ':' && markerWithColonAt(from)) return from - colonAt + 1;
    return 0;
}

}  // namespace

std::size_t FindSpeechMarker(std::string_view line, std::string_view marker) noexcept {
    if (marker.size() == kSpeechMarker.size()) return FindMarker<kSpeechMarker.size()>(line, marker.data());
    return FindMarker<kSpeechMarkerUtf8.size()>(line, marker.data());
}
