// The name field N of a speaker line: its name made to fit the name width W,
// then its time field. In code page 932 the fit counts bytes: a shorter name
// is padded with spaces to W bytes; a longer one is cut to W bytes, or to
// W - 1 followed by the separator when byte W starts a double-byte character
// (the lead-byte rule below). In UTF-8 it counts columns (FitUtf8Name,
// Columns.h). The time field is the line's last 10 bytes (in UTF-8, columns:
// AppendUtf8TimeField), the whole line when shorter.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/Simd.h"
#include "encoding/Columns.h"

// How many trailing bytes of a speaker line make up its time field.
inline constexpr std::size_t kTimeFieldBytes = 10;

// True when byte k (1-based) of text is the first byte of a double-byte
// character. Looks backwards only over the run of lead-set bytes before k, so
// it never parses the text from its start. k must lie in 1..text.size().
bool IsLeadByteAt(std::string_view text, std::size_t k);

// The same for k of at most 64 in a text that can be read for 64 bytes from
// its start: the lead-set bytes come from one 64-byte load as a bit mask,
// and the run before k is counted from it rather than byte by byte.
inline bool IsLeadByteAtIn64(const char* text, std::size_t k) noexcept {
#if MIRELO_SSE2
    // Lead-set: 0x81 to 0x9F and 0xE0 to 0xFC, compared as signed bytes
    // after the top bit is flipped (0x01 to 0x1F and 0x60 to 0x7C).
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const auto bits = [text, &flip](int i) {
        const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * i)), flip);
        const __m128i low =
            _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(0x00)), _mm_cmplt_epi8(b, _mm_set1_epi8(0x20)));
        const __m128i high =
            _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(0x5F)), _mm_cmplt_epi8(b, _mm_set1_epi8(0x7D)));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, high))))
               << (16 * i);
    };
    const std::uint64_t lead = bits(0) | bits(1) | bits(2) | bits(3);
    const std::size_t at = k - 1;
    if (((lead >> at) & 1) == 0) return false;
    // The run of lead-set bytes right before byte k, from the bits below it.
    const std::uint64_t before = at == 0 ? 0 : lead << (64 - at);
    return std::countl_one(before) % 2 == 0;
#else
    return IsLeadByteAt(std::string_view(text, k), k);
#endif
}

// The fit of a code page 932 name of nameBytes bytes to `width` bytes.
// leadAtW() tells whether byte W of the line starts a double-byte character;
// it is asked only when the name is cut, so that a name that is padded never
// looks at its bytes.
template <class LeadAtW>
[[gnu::always_inline]] inline TNameFit FitCp932Name(std::size_t nameBytes, std::size_t width, LeadAtW&& leadAtW) {
    if (nameBytes < width) return {nameBytes, false, width - nameBytes};
    // Cutting at byte W would split a double-byte character: keep W - 1
    // bytes and fill the column with the separator itself.
    if (width >= 1 && leadAtW()) return {width - 1, true, 0};
    return {width, false, 0};
}

// Appends the name as `fit` makes it fit: its first fit.Keep bytes, the
// separator after a cut character, then the spaces.
[[gnu::always_inline]] inline void AppendFittedName(std::string& field, std::string_view name, const TNameFit& fit,
                                                    char separator) {
    field.append(name.substr(0, fit.Keep));
    if (fit.Split) field.push_back(separator);
    field.append(fit.Spaces, ' ');
}
