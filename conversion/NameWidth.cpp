#include "conversion/NameWidth.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/Simd.h"
#include "encoding/Columns.h"

std::size_t MeasureLine(std::string_view line, TEncoding encoding) noexcept {
    if (encoding == TEncoding::Cp932) return MeasureLine(line);
    if (IsMessageLine(line)) return 0;
    const std::size_t p = FindSpeechMarker(line, kSpeechMarkerUtf8);
    return p == 0 ? 0 : Utf8Columns(line.substr(0, p - 1)) + 1;
}

namespace {

// Where the line holding byte `to` starts when it starts at or after `from`:
// just past the last CR or LF in [from, to), or `from` when there is none.
std::size_t LineStartAfter(const char* p, std::size_t from, std::size_t to) noexcept {
#if MIRELO_SSE2
    // 32 bytes at a time: names are short, so one step nearly always finds
    // the break, without a branch per byte that mispredicts at every line.
    constexpr std::size_t kStep = 32;
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    const auto breakBits = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, lfs))));
    };
    while (to > from && to >= kStep) {
        const std::size_t at = to - kStep;
        std::uint32_t bits = breakBits(at) | breakBits(at + 16) << 16;
        const bool last = at <= from;
        if (last) bits &= ~std::uint32_t{0} << (from - at);  // bytes before `from` are not ours to look at
        // Bit k is byte at + k; the line starts one byte after the highest.
        if (bits != 0) return to - static_cast<std::size_t>(std::countl_zero(bits));
        if (last) return from;
        to = at;
    }
#endif
    while (to > from && p[to - 1] != '\n' && p[to - 1] != '\r') --to;
    return to;
}

// The search over a complete text.
class TWholeTextMeasure {
public:
    explicit TWholeTextMeasure(TEncoding encoding) noexcept
        : utf8_(encoding == TEncoding::Utf8), marker_(SpeechMarker(encoding)) {}
    std::size_t Measure(std::string_view text) noexcept;

private:
    void Count(std::string_view text, std::size_t markerAt) noexcept;

    bool utf8_;
    std::string_view marker_;
    std::size_t markerEnd_ = 0;  // just past the last marker found; 0: none yet
    std::size_t width_ = 0;
};

std::size_t TWholeTextMeasure::Measure(std::string_view text) noexcept {
    const char* const p = text.data();
    const std::size_t size = text.size();
    const std::size_t colonAt = marker_.size() - 2;
    // The comparison at a fixed size, made in place rather than by a call.
    const bool utf8 = utf8_;
    const auto check = [&](std::size_t colon) {
        if (colon < colonAt) return;
        const char* const at = p + colon - colonAt;
        if (utf8 ? std::memcmp(at, kSpeechMarkerUtf8.data(), kSpeechMarkerUtf8.size()) == 0
                 : std::memcmp(at, kSpeechMarker.data(), kSpeechMarker.size()) == 0)
            Count(text, colon - colonAt);
    };
    std::size_t at = 0;
#if MIRELO_SSE2
    const __m128i colons = _mm_set1_epi8(':');
    const __m128i parens = _mm_set1_epi8('(');
    // 16 candidates: a ':' in the bytes at `from` with a '(' in the bytes after.
    const auto pairBits = [p, &colons, &parens](std::size_t from) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from + 1));
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, colons), _mm_cmpeq_epi8(next, parens))));
    };
    // 32 at a time, the loop's test taken once for both halves.
    for (; at + 33 <= size; at += 32) {
        for (std::uint32_t bits = pairBits(at) | pairBits(at + 16) << 16; bits != 0; bits &= bits - 1)
            check(at + static_cast<std::size_t>(std::countr_zero(bits)));
    }
#endif
    for (; at + 1 < size; ++at)
        if (p[at] == ':' && p[at + 1] == '(') check(at);
    return width_;
}

void TWholeTextMeasure::Count(std::string_view text, std::size_t markerAt) noexcept {
    // Looking back no further than the last marker keeps the whole search
    // linear, however many markers a long line holds: reaching it without a
    // break means this marker shares its line.
    const std::size_t start = LineStartAfter(text.data(), markerEnd_, markerAt);
    const bool laterInLine = markerEnd_ != 0 && start == markerEnd_;
    markerEnd_ = markerAt + marker_.size();
    // Only a line's first marker ends its name; a later one lies further
    // right and would make the column too wide.
    if (laterInLine || IsMessageLine(text.substr(start))) return;
    // A name takes no more columns than it has bytes: one that could not
    // widen the column need not be walked.
    const std::size_t bytes = markerAt - start;
    if (bytes + 1 <= width_) return;
    width_ = std::max(width_, (utf8_ ? Utf8Columns(text.substr(start, bytes)) : bytes) + 1);
}

}  // namespace

std::size_t MeasureNameWidth(std::string_view text, TEncoding encoding) noexcept {
    return TWholeTextMeasure(encoding).Measure(text);
}

void TNameWidthMeasure::Take(std::string_view piece) { cutter_.Take(piece, *this); }

std::size_t TNameWidthMeasure::Finish() {
    cutter_.Finish(*this);
    return width_;
}

void TNameWidthMeasure::Lines(std::string_view run) noexcept {
    width_ = std::max(width_, MeasureNameWidth(run, encoding_));
}

void TNameWidthMeasure::Begin(std::string_view part) {
    openCounts_ = part.front() != ' ';
    openLength_ = 0;
    openCarry_.clear();
    if (encoding_ == TEncoding::Utf8) nameWalk_.Begin(SIZE_MAX);
    More(part);
}

void TNameWidthMeasure::More(std::string_view part) {
    if (openCounts_) {
        const std::string_view marker = SpeechMarker(encoding_);
        const std::size_t carry = marker.size() - 1;
        std::uint64_t found = 0;
        // A marker that starts in the bytes kept from the parts before.
        if (!openCarry_.empty()) {
            const std::string joint = openCarry_ + std::string(part.substr(0, carry));
            if (const std::size_t q = FindSpeechMarker(joint, marker); q != 0)
                found = openLength_ - openCarry_.size() + q;
        }
        if (found == 0) {
            if (const std::size_t q = FindSpeechMarker(part, marker); q != 0) found = openLength_ + q;
        }
        // In UTF-8 the name's columns count, once the marker ends it.
        if (encoding_ == TEncoding::Utf8)
            found = nameWalk_.Take(part, found, [](std::string_view, bool) {}) ? nameWalk_.Walk().Columns() + 1 : 0;
        if (found != 0) {
            width_ = std::max(width_, static_cast<std::size_t>(found));
            openCounts_ = false;  // only the first marker of a line counts
        } else {
            openCarry_.append(part.substr(part.size() - std::min(part.size(), carry)));
            if (openCarry_.size() > carry) openCarry_.erase(0, openCarry_.size() - carry);
        }
    }
    openLength_ += part.size();
}
